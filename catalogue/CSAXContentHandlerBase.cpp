// Reference counting of the SAX content handlers.
#include "catalogue/CSAXContentHandlerBase.h"

bool CSAXContentHandlerBase::QueryInterface(Interface id, void** out)
{
    if (!out)
        return false;
    if (id == Interface::Unknown || id == Interface::ContentHandler) {
        *out = static_cast<orbica::xml::SaxContentHandler*>(this);
        AddRef();
        return true;
    }
    *out = nullptr;
    return false;
}

uint32_t CSAXContentHandlerBase::AddRef()
{
    return ++m_referenceCount;
}

uint32_t CSAXContentHandlerBase::Release()
{
    // A count already at 0 is not taken below it: such a handler was never
    // referenced, and deleting it here would free what its owner still holds.
    if (m_referenceCount == 0)
        return 0;
    if (--m_referenceCount == 0) {
        delete this;
        return 0;
    }
    return m_referenceCount;
}
