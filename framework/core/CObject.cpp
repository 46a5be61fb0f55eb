/*
 * Defines the root class record, which has no factory and no base.
 */
#include "CObject.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};
