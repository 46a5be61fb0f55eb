/*
 * Declares the per-class record and the macros that give a class its static record and
 * GetRuntimeClass. CObject::IsKindOf follows the record's base links to answer type questions.
 * CreateObject builds an object only when the record has a factory.
 */
#pragma once

class CObject;

// The class record of a framework class: its name, its base's record, and, for
// classes made by name (documents, views, frames), a factory.
struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    // The chain ends with a null base, as in CObject's record.
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* pBase) const
    {
        // Compares record addresses, not names. CMDIFrameWnd's record links to CFrameWnd's, so
        // asking for CFrameWnd succeeds on the second step.
        for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
            if (p == pBase) return true;
        return false;
    }
};

// The macro pastes names together: RUNTIME_CLASS(CStatic) becomes &CStatic::classCStatic.
#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

// GetRuntimeClass is declared override, so the class must derive from CObject.
#define DECLARE_DYNAMIC(theClass)                  \
public:                                            \
    static const CRuntimeClass class##theClass;    \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass) \
    DECLARE_DYNAMIC(theClass)       \
    static CObject* CreateObject();

// The initializer order (name, factory, base) must match the fields; these records have no
// factory.
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                 \
    const CRuntimeClass theClass::class##theClass = {#theClass, nullptr, RUNTIME_CLASS(baseClass)}; \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }

// The factory uses new theClass, so the class needs a default constructor, and the caller owns
// what it returns.
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                    \
    CObject* theClass::CreateObject() { return new theClass; }                      \
    const CRuntimeClass theClass::class##theClass = {#theClass, &theClass::CreateObject, \
                                                     RUNTIME_CLASS(baseClass)};      \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }
