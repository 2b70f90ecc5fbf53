// The X11 declarations JUCE keeps behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowIdentity.h"

#include <cstring>

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace ledra
{

void identifyWindow (juce::Component& window, const juce::Image& icon)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    if (icon.isValid())
        peer->setIcon (icon);

#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    const auto handle = (::Window) peer->getNativeHandle();
    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock xLock;

    if (auto* hint = x11->xAllocClassHint())
    {
        char name[] = "ledra";
        hint->res_name = name;
        hint->res_class = name;
        x11->xSetClassHint (display, handle, hint);
        x11->xFree (hint);
    }

    const juce::String title = window.getName();
    const auto* utf8 = title.toRawUTF8();
    const auto utf8Type = x11->xInternAtom (display, "UTF8_STRING", False);

    for (const auto* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        x11->xChangeProperty (display, handle, x11->xInternAtom (display, property, False), utf8Type, 8, PropModeReplace,
                              reinterpret_cast<const unsigned char*> (utf8), (int) std::strlen (utf8));

    // The host that _NET_WM_PID (which JUCE sets) is a process of.
    char host[256] = {};

    if (gethostname (host, sizeof (host) - 1) == 0)
        x11->xChangeProperty (display, handle, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                              reinterpret_cast<const unsigned char*> (host), (int) std::strlen (host));
#endif
}

} // namespace ledra
