"""Validates bodies against the schemas of an API document, with Debian's python3-jsonschema.

Reads one JSON file: {"definicoes": {...}, "casos": [{"nome", "esquema", "corpo"}, ...]}, where
"definicoes" are the document's definitions and each "esquema" a schema of the document (such
as {"$ref": "#/definitions/TPesoResponse"}). Prints every definition that is not a valid
schema and every body that its schema refuses, one a line, and ends with 1 when there is any.
"""

import json
import sys

from jsonschema import Draft4Validator


def main():
    with open(sys.argv[1], encoding="utf-8") as arquivo:
        entrada = json.load(arquivo)
    definicoes = entrada["definicoes"]
    falhas = []
    for nome, definicao in definicoes.items():
        for erro in Draft4Validator(Draft4Validator.META_SCHEMA).iter_errors(definicao):
            falhas.append(f"definição {nome}: {erro.message}")
    for caso in entrada["casos"]:
        # The document's schemas point into its definitions: they travel with each one.
        esquema = {"definitions": definicoes, "allOf": [caso["esquema"]]}
        for erro in Draft4Validator(esquema).iter_errors(caso["corpo"]):
            falhas.append(f"{caso['nome']}: {erro.message} em {list(erro.absolute_path)}")
    for falha in falhas:
        print(falha)
    print(f"{len(entrada['casos'])} corpos validados, {len(falhas)} falhas")
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main())
