#pragma once

#include "CDocument.h"

// The document of both document windows; it holds no data of its own.
class CYolDoc : public CDocument {
    DECLARE_DYNCREATE(CYolDoc)
};
