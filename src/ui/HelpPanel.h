#pragma once

#include "ui/RepaintsWithoutVBlank.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

class LookAndFeel_Quillon;

/** The setup guide: why the program needs a virtual MIDI port, how to make one,
    how to set the DAW up, and a warning about the DAW claiming the Launchpad.
    A footer names the program and links to the licence and the log file.
    Everything is painted; the four links are hit areas that the paint lays out. */
class HelpPanel : public juce::Component
{
public:
    /** Everything the panel hands to the desktop goes through here, so that a
        test can see what would have been launched without launching it. */
    class Launcher
    {
    public:
        virtual ~Launcher() = default;

        /** Opens a web page in the default browser; false if that failed. */
        virtual bool openInBrowser (const juce::URL& url) = 0;

        /** Shows a file selected (or a folder) in the system's file manager. */
        virtual void revealInFileManager (const juce::File& fileOrFolder) = 0;

        /** Opens a file with the system's default application for its type;
            false if that failed. */
        virtual bool openWithDefaultApp (const juce::File& file) = 0;
    };

    /** The real desktop, through JUCE. */
    static Launcher& systemLauncher();

    /** The texts of the page, exactly as painted. */
    struct Texts
    {
        juce::String intro;
        juce::String firstHeading;
        juce::String macPrefix, macLink, macSuffix;
        juce::String windowsPrefix, windowsLink, windowsSuffix;
        juce::String secondHeading;
        juce::String settings;
        juce::String warning;
        juce::String audio; // the audio meter's inputs, for the platform it runs on
        juce::String makerNotice;
        juce::String licenceLink, footerSeparator, showLogLink;
    };

    static const Texts& texts();

    /** Where the two body links lead. */
    static const char* const loopMidiUrl;
    static const char* const macVirtualMidiUrl;

    /** The name of the licence copy that "License" writes and opens. */
    static const char* const licenceFileName;

    /** The folder the licence copy goes to. On Windows the temporary folder;
        elsewhere the temporary folder is shared and writable by every user,
        who could plant or swap the file before it is opened, so the copy
        goes to the program's own data folder in the user's home. */
    static juce::File licenceCopyFolder();

    /** laf only provides the fonts and need not outlive the panel; launcher
        must outlive it. */
    explicit HelpPanel (const LookAndFeel_Quillon& laf, Launcher& launcher = systemLauncher());

    /** The link hit areas as the last paint laid them out (empty before it). */
    enum class Link
    {
        loopMidi,
        ableton,
        showLog,
        licence
    };

    juce::Rectangle<float> getLinkArea (Link link) const;

    /** Opens the guide in a modal "Setup Guide" dialog and returns at once;
        closing the dialog deletes it with its panel. laf is the editor's. */
    static void showSetupGuide (LookAndFeel_Quillon& laf);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    void paintLinkLine (juce::Graphics& g, float x, float y, float lineHeight,
                        const juce::String& prefix, const juce::String& linkText, const juce::String& suffix,
                        juce::Rectangle<float>& hitArea) const;
    void paintFooter (juce::Graphics& g, float x, float contentWidth);

    void showLogFile();
    void openLicence();

    juce::Font bodyFont;
    juce::Font boldFont;

    juce::Rectangle<float> loopMidiLink;
    juce::Rectangle<float> abletonLink;
    juce::Rectangle<float> showLogLink;
    juce::Rectangle<float> licenceLink;

    Launcher& desktop;
    RepaintsWithoutVBlank repaints {*this}; // for the dialog's window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPanel)
};

} // namespace ledra
