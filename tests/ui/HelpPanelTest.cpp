#include "ui/HelpPanel.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ledra;

namespace
{
using Link = ledra::HelpPanel::Link;

struct Launch
{
    enum Kind
    {
        browser,
        reveal,
        open
    };

    Kind kind;
    juce::String target;

    bool operator== (const Launch& other) const { return kind == other.kind && target == other.target; }
};

std::ostream& operator<< (std::ostream& out, const Launch& launch)
{
    const char* kinds[] = {"browser", "reveal", "open"};
    return out << kinds[launch.kind] << " " << launch.target;
}

/** Writes down what the panel would have launched, and launches nothing. */
class RecordingLauncher : public ledra::HelpPanel::Launcher
{
public:
    bool openInBrowser (const juce::URL& url) override
    {
        launches.push_back ({Launch::browser, url.toString (true)});
        return true;
    }

    void revealInFileManager (const juce::File& fileOrFolder) override
    {
        launches.push_back ({Launch::reveal, fileOrFolder.getFullPathName()});
    }

    bool openWithDefaultApp (const juce::File& file) override
    {
        launches.push_back ({Launch::open, file.getFullPathName()});
        return canOpen;
    }

    std::vector<Launch> launches;
    bool canOpen = true;
};

/** Link text and underline: blue well above red and green, which no other
    colour of the page has (the green accent has some blue, but less than green). */
bool isLinkBlue (juce::Colour c)
{
    return c.getBlue() - c.getRed() >= 40 && c.getBlue() - c.getGreen() >= 20;
}

bool isInk (juce::Colour c)
{
    return uitest::isNotPaper (c) && ! isLinkBlue (c) && ! uitest::isAccentTinted (c);
}

juce::MemoryBlock licenceBytes()
{
    const auto licence = ledra::findResource ("LICENSE_txt");
    return {licence.data, licence.size};
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

const char* describe (Link link)
{
    switch (link)
    {
        case Link::loopMidi:
            return "loopMIDI";
        case Link::ableton:
            return "here";
        case Link::showLog:
            return "Show log file";
        case Link::licence:
            return "License";
    }

    return "?";
}

/** A painted panel (so its links are laid out) with a launcher that records. */
class HelpPanelTest : public ::testing::Test
{
protected:
    void release (juce::Point<float> p) { panel.mouseUp (uitest::mouseAt (panel, p)); }
    void move (juce::Point<float> p) { panel.mouseMove (uitest::mouseAt (panel, p)); }
    bool showsPointingHand() { return panel.getMouseCursor() == juce::MouseCursor::PointingHandCursor; }

    juce::Rectangle<float> area (Link link) const { return panel.getLinkArea (link); }

    /** The link's word as painted: its blue glyphs and underline, found in and
        just around the hit area (not as far as the neighbouring footer link). */
    juce::Rectangle<int> paintedWord (Link link) const
    {
        return uitest::pixelBounds (image, area (link).getSmallestIntegerContainer().expanded (2, 0), isLinkBlue);
    }

    juce::File licenceCopy() const { return ledra::HelpPanel::licenceCopyFolder().getChildFile ("Ledra LICENSE.txt"); }

    ledra::LookAndFeel_Quillon laf;
    RecordingLauncher launcher;
    ledra::HelpPanel panel {laf, launcher};
    juce::Image image = uitest::render (panel);
};
} // namespace

TEST (HelpPanelTexts, AreTheGuideCopyWordForWord)
{
    const auto& t = ledra::HelpPanel::texts();
    const auto quoted = juce::String::charToString (0x201C) + "None" + juce::String::charToString (0x201D);

    struct Case
    {
        const char* role;
        juce::String actual, expected;
    };

    const Case cases[] = {
        {"intro", t.intro, "This software turns your LAUNCHPAD into a meter bridge for the first 8 channels. To do so, we need to create a VIRTUAL MIDI PORT. We don't want your DAW to know you have a LAUNCHPAD. We want it to interact with the VIRTUAL MIDI PORT instead."},
        {"first heading", t.firstHeading, "Make a port:"},
        {"macOS line", t.macPrefix + "[" + t.macLink + "]" + t.macSuffix, "Mac: Ableton has a nice guide [here]."},
        {"Windows line", t.windowsPrefix + "[" + t.windowsLink + "]" + t.windowsSuffix, "Windows: install [loopMIDI]."},
        {"second heading", t.secondHeading, "Set up the port in MIDI Preferences:"},
        {"settings", t.settings, "Control Surface = MackieControl\nInput = None (VERY IMPORTANT, THIS NEEDS TO BE " + quoted + ".)\nOutput = your VIRTUAL MIDI PORT"},
        {"warning", t.warning, "WARNING: Even though we're hiding the LAUNCHPAD from the DAW, it might find it and claim it for itself. Set the LAUNCHPAD control surface to " + quoted + " to stop it."},
#if JUCE_WINDOWS
        {"audio inputs", t.audio, "AUDIO METER: up to 8 inputs, a column each in the Channels style. Tick them in Audio Settings."},
#else
        {"audio inputs", t.audio, "AUDIO METER: up to 8 inputs, a column each in the Channels style. Connect your sources to Ledra" + juce::String::charToString (0x2019) + "s in_1 to in_8 (qpwgraph, or jack_connect)."},
#endif
        {"footer links", "[" + t.licenceLink + "]" + t.footerSeparator + "[" + t.showLogLink + "]", "[License]  " + juce::String::charToString (0x00B7) + "  [Show log file]"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.role);
        EXPECT_EQ (c.actual, c.expected);
        EXPECT_FALSE (c.actual.containsChar ('"')) << "typographic quotes only";
    }

    EXPECT_TRUE (t.makerNotice.startsWith ("Ledra 0.9.0 ")) << t.makerNotice;
    EXPECT_TRUE (t.makerNotice.containsChar (0x00A9)) << t.makerNotice;
}

TEST_F (HelpPanelTest, PaintsTheIntroFromItsTextWithGreenKeywords)
{
    // The intro, laid out on its own exactly as the page sets it, gives the
    // same pixels as the top of the page: the painted words are the text.
    const auto body = laf.getUIFont (17.0f, 400);
    const auto bold = laf.getUIFont (17.0f, 600);
    juce::AttributedString intro;
    intro.setJustification (juce::Justification::left);
    intro.setWordWrap (juce::AttributedString::byWord);
    intro.setLineSpacing (4.0f);
    ledra::appendWithKeywords (intro, ledra::HelpPanel::texts().intro, body, bold, ledra::Palette::ink, ledra::Palette::accent);
    juce::TextLayout layout;
    layout.createLayout (intro, 372.0f, 10000000.0f);
    const auto reference = uitest::draw (420, 580, [&] (juce::Graphics& g) { layout.draw (g, {24.0f, 20.0f, 372.0f, layout.getHeight()}); });

    const int introBottom = (int) std::ceil (20.0f + layout.getHeight());
    int differing = 0;

    for (int y = 0; y < introBottom; ++y)
        for (int x = 0; x < 420; ++x)
            if (image.getPixelAt (x, y) != reference.getPixelAt (x, y))
                ++differing;

    EXPECT_EQ (differing, 0);
    EXPECT_GT (uitest::countPixels (image, {0, 0, 420, introBottom}, uitest::isAccentTinted), 100) << "LAUNCHPAD and VIRTUAL MIDI PORT in green";
}

TEST_F (HelpPanelTest, PageRunsFromIntroThroughLinksAndSetupToTheFooter)
{
    const auto mac = area (Link::ableton).getSmallestIntegerContainer();
    const auto windows = area (Link::loopMidi).getSmallestIntegerContainer();
    const auto licence = area (Link::licence).getSmallestIntegerContainer();
    const int w = image.getWidth();

    ASSERT_FALSE (mac.isEmpty());
    EXPECT_LT (mac.getBottom(), windows.getY()) << "the macOS line comes first";
    EXPECT_LT (windows.getBottom(), licence.getY());

    // Above the links: the intro (green keywords) and the heading, no blue.
    const juce::Rectangle<int> above (0, 0, w, mac.getY());
    EXPECT_GT (uitest::countPixels (image, above, uitest::isAccentTinted), 0);
    EXPECT_EQ (uitest::countPixels (image, above, isLinkBlue), 0);

    // Each link line: ink text before the blue word, ink "." after it.
    for (const auto link : {Link::ableton, Link::loopMidi})
    {
        SCOPED_TRACE (describe (link));
        const auto line = area (link).getSmallestIntegerContainer();
        const auto word = paintedWord (link);
        EXPECT_GT (uitest::countPixels (image, {24, line.getY(), word.getX() - 24, line.getHeight()}, isInk), 50) << "the prefix";
        EXPECT_GT (uitest::countPixels (image, {word.getRight(), line.getY(), 8, line.getHeight()}, isInk), 0) << "the full stop";
        EXPECT_EQ (uitest::countPixels (image, line.withX (0).withWidth (w), uitest::isAccentTinted), 0);

        // The underline: one (antialiased) row of blue across the whole word.
        int underlineRows = 0;

        for (int y = line.getY(); y < line.getBottom(); ++y)
            if (uitest::countPixels (image, {word.getX(), y, word.getWidth(), 1}, isLinkBlue) >= word.getWidth() - 2)
                ++underlineRows;

        EXPECT_GE (underlineRows, 1);
        EXPECT_LE (underlineRows, 2);
    }

    // Between the links and the footer: the settings and the warning, with
    // green keywords, and no more links.
    const juce::Rectangle<int> setup (0, windows.getBottom() + 1, w, licence.getY() - windows.getBottom() - 1);
    EXPECT_GT (uitest::countPixels (image, setup, uitest::isAccentTinted), 100);
    EXPECT_GT (uitest::countPixels (image, setup, isInk), 1000);
    EXPECT_EQ (uitest::countPixels (image, setup, isLinkBlue), 0);

    // The footer: the maker's notice in muted grey at the left, clear of the
    // links at the right, and nothing below the footer.
    const auto footer = licence.withX (0).withWidth (w);
    const auto notice = uitest::pixelBounds (image, footer.withWidth (licence.getX()), isInk);
    ASSERT_FALSE (notice.isEmpty());
    EXPECT_GE (notice.getX(), 24);
    EXPECT_LE (notice.getX(), 26);
    EXPECT_LT (notice.getRight() + 8, paintedWord (Link::licence).getX()) << "the notice fits beside the links";
    const auto darkest = uitest::darkestPixel (image, notice);
    EXPECT_TRUE (uitest::near (darkest, ledra::Palette::muted, 24)) << "muted, not ink: " << darkest.toDisplayString (false);
    EXPECT_LE (paintedWord (Link::showLog).getRight(), 396 + 1) << "right-aligned to the content edge";
    EXPECT_GE (paintedWord (Link::showLog).getRight(), 396 - 1);
    EXPECT_EQ (uitest::countPixels (image, {0, footer.getBottom(), w, image.getHeight() - footer.getBottom()}, uitest::isNotPaper), 0);
}

TEST_F (HelpPanelTest, BodyLinksActOnlyOnTheirWord)
{
    struct Case
    {
        Link link;
        const char* url;
    };

    for (const auto& c : {Case {Link::ableton, ledra::HelpPanel::macVirtualMidiUrl}, Case {Link::loopMidi, ledra::HelpPanel::loopMidiUrl}})
    {
        SCOPED_TRACE (describe (c.link));
        launcher.launches.clear();
        const auto word = paintedWord (c.link);
        ASSERT_FALSE (word.isEmpty());
        const float y = (float) word.getCentreY();

        release ({word.getRight() + 0.5f, y}); // one pixel right: the "."
        release ({word.getX() - 0.5f, y});     // one pixel left: the space before
        EXPECT_TRUE (launcher.launches.empty());

        release (word.getCentre().toFloat());
        ASSERT_EQ (launcher.launches.size(), 1u);
        EXPECT_EQ (launcher.launches[0], (Launch {Launch::browser, c.url}));
    }

    EXPECT_EQ (juce::String (ledra::HelpPanel::macVirtualMidiUrl), "https://help.ableton.com/hc/en-us/articles/209774225-Setting-up-a-virtual-MIDI-bus");
    EXPECT_EQ (juce::String (ledra::HelpPanel::loopMidiUrl), "https://www.tobias-erichsen.de/software/loopmidi.html");
}

TEST_F (HelpPanelTest, FooterLinksReachFourPixelsAroundAndTwoAboveTheirTextBodyLinksNoFurther)
{
    const auto footerFont = laf.getUIFont (17.0f, 400).withHeight (13.0f);
    const float footerTextTop = 580.0f - 20.0f - footerFont.getHeight();
    const float bodyLineHeight = laf.getUIFont (17.0f, 400).getHeight() + 5.0f;

    struct Case
    {
        Link link;
        int sideMargin;
    };

    for (const auto& c : {Case {Link::ableton, 0}, Case {Link::loopMidi, 0}, Case {Link::showLog, 4}, Case {Link::licence, 4}})
    {
        SCOPED_TRACE (describe (c.link));
        const auto a = area (c.link);
        const auto word = paintedWord (c.link);

        // The painted word is the text; the area reaches the margin beyond it.
        EXPECT_NEAR (a.getX(), word.getX() - c.sideMargin, 1.0f);
        EXPECT_NEAR (a.getRight(), word.getRight() + c.sideMargin, 1.0f);
        EXPECT_TRUE (a.getSmallestIntegerContainer().contains (word));

        if (c.sideMargin > 0)
        {
            EXPECT_FLOAT_EQ (a.getY(), footerTextTop - 2.0f);
            EXPECT_FLOAT_EQ (a.getHeight(), footerFont.getHeight() + 8.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ (a.getHeight(), bodyLineHeight);
        }

        const auto centre = a.getCentre();
        const float d = 0.25f;
        const juce::Point<float> inside[] = {{a.getX() + d, centre.y}, {a.getRight() - d, centre.y}, {centre.x, a.getY() + d}, {centre.x, a.getBottom() - d}};
        const juce::Point<float> outside[] = {{a.getX() - d, centre.y}, {a.getRight() + d, centre.y}, {centre.x, a.getY() - d}, {centre.x, a.getBottom() + d}};

        for (const auto p : outside)
        {
            launcher.launches.clear();
            release (p);
            EXPECT_TRUE (launcher.launches.empty()) << "released at " << p.toString();
        }

        for (const auto p : inside)
        {
            launcher.launches.clear();
            release (p);
            EXPECT_FALSE (launcher.launches.empty()) << "released at " << p.toString();
        }
    }
}

TEST_F (HelpPanelTest, ShowLogFileRevealsTheFolderUntilTheLogExistsThenTheFile)
{
    const auto log = getLogFile();
    ASSERT_FALSE (log.exists()) << "a fresh home has no log";

    release (area (Link::showLog).getCentre());
    ASSERT_EQ (launcher.launches.size(), 1u);
    EXPECT_EQ (launcher.launches[0], (Launch {Launch::reveal, log.getParentDirectory().getFullPathName()}));

    ASSERT_TRUE (log.create());
    ASSERT_TRUE (log.appendText ("12:00:00.000  === Start ===\n"));

    release (area (Link::showLog).getCentre());
    ASSERT_EQ (launcher.launches.size(), 2u);
    EXPECT_EQ (launcher.launches[1], (Launch {Launch::reveal, log.getFullPathName()}));
}

TEST_F (HelpPanelTest, LicenceCopyIsPrivateAndRewrittenAndOpenedOnEveryClick)
{
#if JUCE_WINDOWS
    // The user's own temporary folder; it always exists.
    EXPECT_EQ (ledra::HelpPanel::licenceCopyFolder(), testenv::windowsTempFolder());
    const auto copy = licenceCopy();
#else
    // Not the shared temporary folder, where another user could plant the file.
    EXPECT_EQ (ledra::HelpPanel::licenceCopyFolder(), getDataFolder());

    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto tempCopy = temp.getChildFile ("Ledra LICENSE.txt");
    const bool tempCopyExisted = tempCopy.exists();
    const auto tempCopyTime = tempCopy.getLastModificationTime();

    const auto copy = licenceCopy();
    ASSERT_FALSE (copy.getParentDirectory().exists()) << "the click creates the folder";
#endif

    release (area (Link::licence).getCentre());
    ASSERT_EQ (launcher.launches.size(), 1u);
    EXPECT_EQ (launcher.launches[0], (Launch {Launch::open, copy.getFullPathName()}));
    EXPECT_TRUE (contentOf (copy) == licenceBytes());

    // A changed copy is put right by the next click, and opened again.
    ASSERT_TRUE (copy.replaceWithText ("someone else's text"));
    release (area (Link::licence).getCentre());
    ASSERT_EQ (launcher.launches.size(), 2u);
    EXPECT_EQ (launcher.launches[1], (Launch {Launch::open, copy.getFullPathName()}));
    EXPECT_TRUE (contentOf (copy) == licenceBytes());

    // Nothing is left beside it (the write goes through a hidden temporary
    // file), and the temporary folder's copy is not touched.
    const auto files = copy.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], copy);
#if ! JUCE_WINDOWS
    EXPECT_EQ (tempCopy.exists(), tempCopyExisted);
    EXPECT_EQ (tempCopy.getLastModificationTime(), tempCopyTime);
#endif
}

TEST_F (HelpPanelTest, LicenceReplacesALinkPlantedInPlaceOfTheCopyInsteadOfWritingThroughIt)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Linux only: on Windows the copy goes to the user's own temporary folder, where no one else can plant a link (and Wine cannot make one)";
#endif
    const auto copy = licenceCopy();
    const auto victim = copy.getParentDirectory().getSiblingFile ("victim.txt");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    ASSERT_TRUE (victim.createSymbolicLink (copy, true));

    release (area (Link::licence).getCentre());

    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_FALSE (copy.isSymbolicLink());
    EXPECT_TRUE (contentOf (copy) == licenceBytes());
    ASSERT_EQ (launcher.launches.size(), 1u);
    EXPECT_EQ (launcher.launches[0], (Launch {Launch::open, copy.getFullPathName()}));
}

TEST_F (HelpPanelTest, LicenceFallsBackToRevealingAndGivesUpQuietly)
{
    struct Case
    {
        const char* name;
        bool canOpen;
        bool folderBlocked; // a file where the folder should be: no copy can be written
        std::vector<Launch::Kind> expected;
    };

    const Case cases[] = {
        {"opens", true, false, {Launch::open}},
        {"cannot open: reveals the copy", false, false, {Launch::open, Launch::reveal}},
        {"cannot write: nothing", true, true, {}},
    };

    const auto folder = ledra::HelpPanel::licenceCopyFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (licenceCopy().deleteFile());

        if (c.folderBlocked)
        {
            // Replaces the folder with a file: only ever inside this test's own home.
            ASSERT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory))) << folder.getFullPathName();
            ASSERT_TRUE (folder.deleteRecursively());
            ASSERT_TRUE (folder.create());
        }

        launcher.launches.clear();
        launcher.canOpen = c.canOpen;
        release (area (Link::licence).getCentre());

        ASSERT_EQ (launcher.launches.size(), c.expected.size());

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (launcher.launches[i], (Launch {c.expected[i], licenceCopy().getFullPathName()}));
    }
}

TEST_F (HelpPanelTest, LinksAreDeadUntilTheFirstPaint)
{
    ledra::HelpPanel unpainted (laf, launcher);

    for (const auto link : {Link::loopMidi, Link::ableton, Link::showLog, Link::licence})
    {
        SCOPED_TRACE (describe (link));
        EXPECT_TRUE (unpainted.getLinkArea (link).isEmpty());

        // Where the link will be once painted.
        const auto p = area (link).getCentre();
        unpainted.mouseMove (uitest::mouseAt (unpainted, p));
        EXPECT_TRUE (unpainted.getMouseCursor() == juce::MouseCursor::NormalCursor);
        unpainted.mouseUp (uitest::mouseAt (unpainted, p));
        EXPECT_TRUE (launcher.launches.empty());
    }

    uitest::render (unpainted);
    unpainted.mouseMove (uitest::mouseAt (unpainted, area (Link::licence).getCentre()));
    EXPECT_TRUE (unpainted.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

TEST_F (HelpPanelTest, PointerIsAHandOverLinksOnly)
{
    const auto here = paintedWord (Link::ableton);

    struct Case
    {
        const char* where;
        juce::Point<float> p;
        bool hand;
    };

    const Case cases[] = {
        {"loopMIDI", area (Link::loopMidi).getCentre(), true},
        {"here", area (Link::ableton).getCentre(), true},
        {"Show log file", area (Link::showLog).getCentre(), true},
        {"License", area (Link::licence).getCentre(), true},
        {"the footer margin", area (Link::licence).getTopLeft() + juce::Point<float> (0.5f, 0.5f), true},
        {"the intro", {100.0f, 30.0f}, false},
        {"the \".\" after here", {here.getRight() + 0.5f, (float) here.getCentreY()}, false},
        {"between the footer links", {area (Link::licence).getRight() + 1.0f, area (Link::licence).getCentreY()}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        move (c.p);
        EXPECT_EQ (showsPointingHand(), c.hand);
        EXPECT_TRUE (launcher.launches.empty()) << "moving never acts";
    }

    move (area (Link::loopMidi).getCentre());
    ASSERT_TRUE (showsPointingHand());
    panel.mouseExit (uitest::mouseAt (panel, {-1.0f, -1.0f}));
    EXPECT_TRUE (panel.getMouseCursor() == juce::MouseCursor::NormalCursor);
}
