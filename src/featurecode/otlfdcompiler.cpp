#include "featurecode/otlfdcompiler.h"
