/*
 * Passes KestraneNegativeFactory to KS_REGISTER_FACTORY under the name negativePlugin.
 */
#include "KestraneNegative.h"

KS_REGISTER_FACTORY(KestraneNegativeFactory, negativePlugin)
