#include "EngineFixture.h"

#include <thread>

using namespace ledra;

namespace
{
const juce::String portName = "IAC Driver Bus 1";
using Colour = sim::Launchpad::Colour;

const Colour red {127, 0, 0}, green {0, 127, 0};

/** Expected lit pads of a DAW strip by level, from the top lit index. */
int litForLevel (int level)
{
    static const int topIndex[] = {8, 7, 6, 5, 4, 3, 3, 2, 2, 2, 1, 1, 0, 0};
    return 8 - topIndex[level];
}
} // namespace

class DeviceEngineBothModes : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        useRealProcessor();
        launchpad = addLaunchpad ("lp-1");
        rememberDefaultOutput ("lp-1");
        port = world.addVirtualPort (portName);
        rememberPortName (portName);
        startEngine();
        setMode (ledra::dawMode);
        tick (3); // takeover, then the switch to DAW
        ASSERT_TRUE (port.input->isListening());
    }

    /** The DAW, on its own thread: meters for eight strips, a clip on 7 and an arm on 2. */
    void playDawSequence()
    {
        std::thread daw ([this] {
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                for (int strip = 0; strip < 8; ++strip)
                    port.input->send ({ 0xD0, (strip << 4) | (5 + strip) });

                port.input->send ({ 0xD0, 0x7E }); // overload on strip 7
                port.input->send ({ 0x90, 0x02, 0x7F }); // strip 2 armed
            } });

        while (! port.input->isListening())
            std::this_thread::yield();

        daw.join();
    }

    void expectDawBars()
    {
        for (int strip = 0; strip < 8; ++strip)
        {
            if (strip == 2)
            {
                EXPECT_EQ (launchpad->litPadsInColumn (2), 1);
                EXPECT_EQ (launchpad->pad (7, 2), red);
                continue;
            }

            const int level = 5 + strip;
            const int expected = strip == 7 ? 8 : litForLevel (level); // 7 has the clip pad on top
            EXPECT_EQ (launchpad->litPadsInColumn (strip), expected) << "strip " << strip << "\n"
                                                                     << launchpad->describeGrid();
            EXPECT_EQ (launchpad->pad (7, strip), green);
        }

        EXPECT_EQ (launchpad->pad (0, 7), red); // the clip pad
    }

    void feedAudio (float left, float right, int blocks)
    {
        auto& p = *realProcessor;
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;

            for (int b = 0; b < blocks; ++b)
            {
                for (int i = 0; i < 512; ++i)
                {
                    buffer.setSample (0, i, left);
                    buffer.setSample (1, i, right);
                }

                p.processBlock (buffer, midi);
            } });
        audio.join();
    }

    std::shared_ptr<sim::Launchpad> launchpad;
    sim::MidiWorld::VirtualPort port;
};

TEST_F (DeviceEngineBothModes, ThreadedDawMetersThenAudioThenDawAgain)
{
    playDawSequence();
    nowMs = nowMs + 8.0;
    tick (2);
    expectDawBars();

    // To the audio meter: every pad the DAW path lit goes dark, then the
    // audio picture (Center style) takes over.
    auto& p = *realProcessor;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    setMode (ledra::audioMode);
    tick();
    EXPECT_EQ (launchpad->litPadCount(), 0) << launchpad->describeGrid();
    EXPECT_FALSE (p.isDawActive());

    feedAudio (1.0f, 0.2512f, 10);
    tick (2);
    EXPECT_EQ (launchpad->litPadsInColumn (3), 6) << launchpad->describeGrid();
    EXPECT_EQ (launchpad->litPadsInColumn (4), 3);
    EXPECT_EQ (launchpad->litPadCount(), 9);

    // Back to the DAW meters, which resume in full.
    setMode (ledra::dawMode);
    tick();
    EXPECT_TRUE (port.input->isListening());
    playDawSequence();
    nowMs = nowMs + 8.0;
    tick (2);
    expectDawBars();
    EXPECT_EQ (launchpad->litPadsInColumn (3), litForLevel (8)) << "the audio columns were replaced";
    EXPECT_EQ (launchpad->unparsedCount(), 0);
}

TEST_F (DeviceEngineBothModes, DawSilenceBlanksTheMetersButNotTheArmPadsOrThePreview)
{
    playDawSequence();
    nowMs = nowMs + 8.0;
    tick();
    expectDawBars();

    nowMs = nowMs + 3001.0;
    tick();
    EXPECT_EQ (launchpad->litPadCount(), 1) << launchpad->describeGrid();
    EXPECT_EQ (launchpad->pad (7, 2), red) << "strip 2 is still armed";

    int previewLit = 0;

    for (auto code : engine->dawPicture())
        previewLit += code != 0 ? 1 : 0;

    EXPECT_GT (previewLit, 30);
}
