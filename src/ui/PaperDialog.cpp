#include "ui/PaperDialog.h"

#include "ui/Palette.h"

namespace ledra
{

void launchPaperDialog (const juce::String& title, std::unique_ptr<juce::Component> content)
{
    jassert (content != nullptr);
    const int width = content->getWidth();
    const int height = content->getHeight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = Palette::paper;
    options.content.setOwned (content.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // What launchAsync does, with one correction in between: the dialog sizes
    // itself around the content for JUCE's own title bar and border before it
    // switches to the native title bar, and then hands that extra room to the
    // content. Put the content back to its own size, and the dialog around it.
    auto* dialog = options.create();
    dialog->setContentComponentSize (width, height);
    dialog->centreAroundComponent (nullptr, dialog->getWidth(), dialog->getHeight());
    dialog->enterModalState (true, nullptr, true);
}

} // namespace ledra
