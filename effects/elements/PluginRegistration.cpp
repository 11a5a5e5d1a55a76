/*
 * Passes the Elements factory and the name elementsPlugin to KS_REGISTER_FACTORY.
 */
#include "KestraneElements.h"

KS_REGISTER_FACTORY(KestraneElementsFactory, elementsPlugin)
