// The scale tests run with the product's fixed pauses a tenth as long (a protocol wait of 20 ms):
// they check what happens in those pauses and their order, not their length.
#include <gtest/gtest.h>

#include "scale/esperas.h"

namespace tarvex {
namespace {

class EsperasCurtas : public testing::Environment {
 public:
  void SetUp() override { DefinirDivisorDasEsperas(10); }
  void TearDown() override { DefinirDivisorDasEsperas(1); }
};

[[maybe_unused]] testing::Environment* const kEsperasCurtas =
    testing::AddGlobalTestEnvironment(new EsperasCurtas);

}  // namespace
}  // namespace tarvex
