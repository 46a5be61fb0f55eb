/*
 * Registers CYolDoc for dynamic creation by the document templates.
 */
#include "YolDoc.h"

IMPLEMENT_DYNCREATE(CYolDoc, CDocument)
