#pragma once

#include "TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace uitest
{

/** The dialog windows on the desktop with this title. */
inline std::vector<juce::DialogWindow*> findDialogs (const juce::String& title)
{
    std::vector<juce::DialogWindow*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == title)
                found.push_back (dialog);

    return found;
}

/** Runs the message loop until a dialog with this title is on the desktop. */
inline juce::DialogWindow* waitForDialog (const juce::String& title)
{
    juce::DialogWindow* dialog = nullptr;
    testenv::runUntil ([&]
                       {
                           const auto dialogs = findDialogs (title);
                           dialog = dialogs.empty() ? nullptr : dialogs.back();
                           return dialog != nullptr && dialog->isShowing(); },
                       5000);
    return dialog;
}

/** Presses Escape on the window as the keyboard would: the peer hands the key
    to the focused component, and it travels up to the window. */
inline void pressEscape (juce::Component& window)
{
    if (auto* peer = window.getPeer())
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
}

/** Dismisses every modal dialog still open and waits until they are deleted. */
inline void closeAllDialogs()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    testenv::runUntil ([]
                       {
                           auto& desktop = juce::Desktop::getInstance();

                           for (int i = 0; i < desktop.getNumComponents(); ++i)
                               if (dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr)
                                   return false;

                           return true; },
                       5000);
}

/** Makes sure a test leaves no dialog behind, whichever way it ends. */
struct DialogCleanup
{
    ~DialogCleanup() { closeAllDialogs(); }
};

} // namespace uitest
