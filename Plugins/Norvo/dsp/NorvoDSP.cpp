#include "NorvoDSP.h"

// The engine is only used with double samples; build it once here.
template class NorvoDSP<double>;
