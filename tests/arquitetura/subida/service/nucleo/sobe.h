#pragma once

// A core header that reaches into the API: the layering check must refuse it.
#include "service/api/controladores.h"
