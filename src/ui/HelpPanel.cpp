/*
 * Paints the setup guide as one surface and turns clicks on its four painted links into desktop
 * actions. paint measures the text blocks, spreads the spare height between them, and leaves the
 * link lines and the footer to helpers that record where each link landed. The mouse handlers only
 * read those rectangles, so no link answers before the first paint, and a change of layout takes
 * effect with the next one. Web pages, the log and the licence copy go out through the Launcher
 * given at construction.
 */
#include "ui/HelpPanel.h"

#include "platform/Log.h"
#include "ui/LookAndFeel_Quillon.h"
#include "ui/PaperDialog.h"

namespace ledra
{

namespace
{
    // Keeps no state, so one instance can serve every panel.
    class SystemLauncher : public HelpPanel::Launcher
    {
    public:
        bool openInBrowser (const juce::URL& url) override { return url.launchInDefaultBrowser(); }
        void revealInFileManager (const juce::File& fileOrFolder) override { fileOrFolder.revealToUser(); }
        bool openWithDefaultApp (const juce::File& file) override { return file.startAsProcess(); }
    };

    constexpr float marginX = 24.0f;
    constexpr float topY = 20.0f;
    constexpr float headingGap = 6.0f;
    constexpr float linkLineGap = 2.0f;
} // namespace

const char* const HelpPanel::loopMidiUrl = "https://www.tobias-erichsen.de/software/loopmidi.html";
const char* const HelpPanel::macVirtualMidiUrl = "https://help.ableton.com/hc/en-us/articles/209774225-Setting-up-a-virtual-MIDI-bus";
const char* const HelpPanel::licenceFileName = "Ledra LICENSE.txt";

HelpPanel::Launcher& HelpPanel::systemLauncher()
{
    // Built on the first call and kept until the program ends, which meets the rule that a
    // launcher must outlive its panel when the default argument is used.
    static SystemLauncher launcher;
    return launcher;
}

const HelpPanel::Texts& HelpPanel::texts()
{
    // The lambda runs once, on the first call; later calls, including those from each paint, get
    // the same object by reference.
    static const Texts t = [] {
        // Texts with bytes above 127 must pass through here, because juce::String's plain const
        // char* constructor expects ASCII. Pure ASCII texts are assigned directly.
        const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

        Texts x;
        x.intro = "This software turns your LAUNCHPAD into a meter bridge for the first 8 channels. "
                  "To do so, we need to create a VIRTUAL MIDI PORT. "
                  "We don't want your DAW to know you have a LAUNCHPAD. "
                  "We want it to interact with the VIRTUAL MIDI PORT instead.";
        x.firstHeading = "Make a port:";
        x.macPrefix = "Mac: Ableton has a nice guide ";
        x.macLink = "here";
        x.macSuffix = ".";
        x.windowsPrefix = "Windows: install ";
        x.windowsLink = "loopMIDI";
        x.windowsSuffix = ".";
        x.secondHeading = "Set up the port in MIDI Preferences:";
        // The line breaks are part of the text: the three settings form one block, measured and
        // drawn as a whole.
        x.settings = utf8 ("Control Surface = MackieControl\n"
                           "Input = None (VERY IMPORTANT, THIS NEEDS TO BE \xe2\x80\x9c"
                           "None\xe2\x80\x9d.)\n"
                           "Output = your VIRTUAL MIDI PORT");
        x.warning = utf8 ("WARNING: Even though we're hiding the LAUNCHPAD from the DAW, it might find it "
                          "and claim it for itself. Set the LAUNCHPAD control surface to \xe2\x80\x9c"
                          "None\xe2\x80\x9d to stop it.");
#if JUCE_WINDOWS
        x.audio = "AUDIO METER: up to 8 inputs, a column each in the Channels style. "
                  "Tick them in Audio Settings.";
#else
        x.audio = utf8 ("AUDIO METER: up to 8 inputs, a column each in the Channels style. "
                        "Connect your sources to Ledra\xe2\x80\x99s in_1 to in_8 (qpwgraph, or jack_connect).");
#endif
        // The version macro must expand to a string literal, since it is joined to its neighbours
        // at compile time.
        x.makerNotice = utf8 ("Ledra " JucePlugin_VersionString " \xc2\xb7 \xc2\xa9 2026 The Ledra developers");
        x.licenceLink = "License";
        x.footerSeparator = utf8 ("  \xc2\xb7  ");
        x.showLogLink = "Show log file";
        return x;
    }();

    return t;
}

juce::File HelpPanel::licenceCopyFolder()
{
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::tempDirectory);
#else
    return getDataFolder();
#endif
}

HelpPanel::HelpPanel (const LookAndFeel_Quillon& laf, Launcher& launcher)
    : bodyFont (laf.getUIFont (17.0f, 400)),
      boldFont (laf.getUIFont (17.0f, 600)),
      desktop (launcher)
{
    // paint derives its layout from this size: a width of 420 less two margins of 24 leaves 372
    // for the text.
    setSize (420, 580);
    // Clicks are taken by the panel itself and not offered to child components, as the links are
    // only painted and mouseUp has to find them by position.
    setInterceptsMouseClicks (true, false);
}

juce::Rectangle<float> HelpPanel::getLinkArea (Link link) const
{
    switch (link)
    {
        case Link::loopMidi:
            return loopMidiLink;
        case Link::ableton:
            return abletonLink;
        case Link::showLog:
            return showLogLink;
        case Link::licence:
            return licenceLink;
    }

    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new link is not handled above.
    return {};
}

void HelpPanel::showSetupGuide (LookAndFeel_Quillon& laf)
{
    // No launcher is passed, so a guide opened this way acts on the real desktop.
    launchPaperDialog ("Setup Guide", std::make_unique<HelpPanel> (laf));
}

// Works in two passes, measuring every block first, because the gap between groups depends on the
// total height. It also refreshes the link areas through its two helpers, so a link that is no
// longer painted would keep its old area.
void HelpPanel::paint (juce::Graphics& g)
{
    const auto& t = texts();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float contentWidth = w - 2.0f * marginX;
    const float lineHeight = bodyFont.getHeight() + 5.0f;

    g.fillAll (Palette::paper);

    // Builds a block in which appendWithKeywords is given both fonts and both colours, to set
    // keywords apart from the body text. Blocks without keywords go through heading instead.
    const auto withKeywords = [this] (const juce::String& text) {
        auto block = textBlock (juce::Justification::left, 4.0f);
        appendWithKeywords (block, text, bodyFont, boldFont, Palette::ink, Palette::accent);
        return block;
    };

    const auto heading = [this] (const juce::String& text) {
        auto block = textBlock (juce::Justification::left, 0.0f);
        block.append (text, boldFont, Palette::ink);
        return block;
    };

    const auto intro = layOutText (withKeywords (t.intro), contentWidth);
    const auto firstHeading = layOutText (heading (t.firstHeading), contentWidth);
    const auto secondHeading = layOutText (heading (t.secondHeading), contentWidth);
    const auto settings = layOutText (withKeywords (t.settings), contentWidth);
    const auto warning = layOutText (withKeywords (t.warning), contentWidth);
    const auto audio = layOutText (withKeywords (t.audio), contentWidth);

    const float h1 = intro.getHeight();
    const float h2 = firstHeading.getHeight();
    const float h3 = secondHeading.getHeight();
    const float h4 = settings.getHeight();
    const float h5 = warning.getHeight();
    const float h6 = audio.getHeight();
    // Counts a small gap after each of the two link lines, including the second, to match how y
    // advances below. The two must change together or the spare height comes out wrong.
    const float linkLines = 2.0f * (lineHeight + linkLineGap);

    // The spare height is shared by the four gaps between the groups; too
    // little of it and the text runs on rather than squeezing the gaps shut.
    const float used = h1 + h2 + headingGap + linkLines + h3 + headingGap + h4 + h5 + h6;
    // A height of 580 leaves 510 after the two reserves. Blocks using 450 give gaps of 15; blocks
    // using 490 would give 5, which is raised to 10.
    const float gap = juce::jmax (10.0f, (h - 40.0f - 30.0f - used) / 4.0f);

    const auto drawBlock = [&g, contentWidth] (const juce::TextLayout& layout, float y, float height) {
        layout.draw (g, {marginX, y, contentWidth, height});
    };

    float y = topY;
    drawBlock (intro, y, h1);
    y += h1 + gap;

    drawBlock (firstHeading, y, h2);
    y += h2 + headingGap;

    paintLinkLine (g, marginX, y, lineHeight, t.macPrefix, t.macLink, t.macSuffix, abletonLink);
    y += lineHeight + linkLineGap;

    paintLinkLine (g, marginX, y, lineHeight, t.windowsPrefix, t.windowsLink, t.windowsSuffix, loopMidiLink);
    y += lineHeight + linkLineGap;

    // The full group gap comes on top of the small gap already added after the second link line.
    y += gap;
    drawBlock (secondHeading, y, h3);
    y += h3 + headingGap;

    drawBlock (settings, y, h4);
    y += h4 + gap;

    drawBlock (warning, y, h5);
    y += h5 + gap;

    drawBlock (audio, y, h6);

    paintFooter (g, marginX, contentWidth);
}

// Draws prefix, link and suffix as three runs on one line, each starting where the measured width
// of the one before ends. It is const, yet it writes the link's area through hitArea, which paint
// binds to a member.
void HelpPanel::paintLinkLine (juce::Graphics& g, float x, float y, float lineHeight,
                               const juce::String& prefix, const juce::String& linkText, const juce::String& suffix,
                               juce::Rectangle<float>& hitArea) const
{
    const float prefixWidth = textWidth (bodyFont, prefix);
    const float linkWidth = textWidth (bodyFont, linkText);
    const float suffixWidth = textWidth (bodyFont, suffix);
    const float linkX = x + prefixWidth;

    g.setFont (bodyFont);
    g.setColour (Palette::ink);
    // The 2 extra pixels only give the run room beyond its measured width; they do not move the
    // link, which starts at linkX.
    g.drawText (prefix, juce::Rectangle<float> (x, y, prefixWidth + 2.0f, lineHeight), juce::Justification::centredLeft, false);

    g.setColour (Palette::link);
    g.drawText (linkText, juce::Rectangle<float> (linkX, y, linkWidth + 2.0f, lineHeight), juce::Justification::centredLeft, false);

    // The text sits centred in the line, so its baseline is half the spare height plus the ascent down.
    const float underlineY = y + (lineHeight - bodyFont.getHeight()) / 2.0f + bodyFont.getAscent() + 1.5f;
    g.fillRect (juce::Rectangle<float> (linkX, underlineY, linkWidth, 1.0f));
    // Covers the link's words at full line height, leaving out the prefix and suffix.
    hitArea = {linkX, y, linkWidth, lineHeight};

    g.setColour (Palette::ink);
    g.drawText (suffix, juce::Rectangle<float> (linkX + linkWidth, y, suffixWidth + 2.0f, lineHeight), juce::Justification::centredLeft, false);
}

// Anchored to the bottom edge, independent of how far the body text above has run. The notice
// starts at the left margin, while the links are placed from the right.
void HelpPanel::paintFooter (juce::Graphics& g, float x, float contentWidth)
{
    const auto& t = texts();
    const auto font = bodyFont.withHeight (13.0f);
    const float fontHeight = font.getHeight();
    const float top = (float) getHeight() - 20.0f - fontHeight;
    // The text box is 4 pixels taller than the font and centres its text, so the text begins 2
    // below top; the ascent then leads to the baseline.
    const float underlineY = top + 2.0f + font.getAscent() + 1.5f;
    const float boxHeight = fontHeight + 4.0f;

    g.setFont (font);
    g.setColour (Palette::muted);
    g.drawText (t.makerNotice, juce::Rectangle<float> (x, top, contentWidth, boxHeight), juce::Justification::centredLeft, false);

    // A link drawn and underlined at x; the small footer links get a few
    // pixels of slack around the text.
    const auto drawLink = [&] (const juce::String& text, float x0, float width) {
        g.setColour (Palette::link);
        g.drawText (text, juce::Rectangle<float> (x0, top, width + 2.0f, boxHeight), juce::Justification::centredLeft, false);
        g.fillRect (juce::Rectangle<float> (x0, underlineY, width, 1.0f));
        // Reaches 4 pixels past the text on either side and 2 above and below its box. The
        // separator between the two links keeps these wider areas from meeting as long as it is
        // over 8 pixels wide.
        return juce::Rectangle<float> (x0 - 4.0f, top - 2.0f, width + 8.0f, fontHeight + 8.0f);
    };

    // Laid out from the right edge leftwards: "Show log file", the separator, "License".
    const float showLogWidth = textWidth (font, t.showLogLink);
    const float showLogX = x + contentWidth - showLogWidth;
    showLogLink = drawLink (t.showLogLink, showLogX, showLogWidth);

    const float separatorWidth = textWidth (font, t.footerSeparator);
    const float licenceWidth = textWidth (font, t.licenceLink);
    const float separatorX = showLogX - separatorWidth;
    const float licenceX = separatorX - licenceWidth;

    // drawLink leaves the link colour set, so the separator needs its own colour again.
    g.setColour (Palette::muted);
    g.drawText (t.footerSeparator, juce::Rectangle<float> (separatorX, top, separatorWidth + 2.0f, boxHeight), juce::Justification::centredLeft, false);

    licenceLink = drawLink (t.licenceLink, licenceX, licenceWidth);
}

// Tests the same four areas as mouseUp; a new link has to be added to both, or the cursor and the
// click will disagree.
void HelpPanel::mouseMove (const juce::MouseEvent& event)
{
    const auto p = event.position;
    const bool overLink = loopMidiLink.contains (p) || abletonLink.contains (p) || showLogLink.contains (p) || licenceLink.contains (p);

    setMouseCursor (overLink ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void HelpPanel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// The point of release picks the link. An area that has not been painted yet is empty and contains
// no point, so such a click does nothing.
void HelpPanel::mouseUp (const juce::MouseEvent& event)
{
    const auto p = event.position;

    if (loopMidiLink.contains (p))
        desktop.openInBrowser (juce::URL (loopMidiUrl));
    else if (abletonLink.contains (p))
        desktop.openInBrowser (juce::URL (macVirtualMidiUrl));
    else if (showLogLink.contains (p))
        showLogFile();
    else if (licenceLink.contains (p))
        openLicence();
}

void HelpPanel::showLogFile()
{
    const auto log = getLogFile();
    // Before a log has been written there is no file to select, so its folder is shown instead.
    desktop.revealInFileManager (log.existsAsFile() ? log : log.getParentDirectory());
}

// Refreshes the copy on disk, then opens it. A failed write is not fatal: a copy left by an
// earlier run is still opened.
void HelpPanel::openLicence()
{
    const auto folder = licenceCopyFolder();
    const auto copy = folder.getChildFile (licenceFileName);
    const auto licence = findResource ("LICENSE_txt");

    // replaceWithData writes a hidden file beside the copy and renames it over
    // the old one, so a reader never sees half a file and a link planted in
    // the copy's place is replaced rather than written through.
    if (licence.data != nullptr && licence.size > 0 && folder.createDirectory())
        copy.replaceWithData (licence.data, licence.size);

    // Neither a new copy nor an earlier one is there, so there is nothing to open or reveal.
    if (! copy.existsAsFile())
        return;

    // When the system cannot open the file, showing it in the file manager still lets the user
    // reach it.
    if (! desktop.openWithDefaultApp (copy))
        desktop.revealInFileManager (copy);
}

} // namespace ledra
