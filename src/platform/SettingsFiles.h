#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ledra
{

/** Options shared by both settings files; only the suffix differs
    (".settings" for the device setup, ".mcu" for the MCU port name). They
    are written when the program says so (see SettingsWriter), never later
    on a timer of their own. */
juce::PropertiesFile::Options settingsFileOptions (const juce::String& suffix);

/** A settings file as opened, and why what was there could not be read
    (empty when it could, or when there was nothing). */
struct OpenedSettings
{
    std::unique_ptr<juce::PropertiesFile> file;
    juce::String unreadable;
};

/** Opens a settings file. What cannot be read as settings (not text, not
    XML, cut off, a folder, no permission) is put aside under a name of its
    own, "<name>.unreadable" (then "-2", "-3": never one that exists, so no
    save overwrites it), a WARNING names it, and the program starts from
    defaults. */
OpenedSettings openSettingsFile (const juce::String& suffix);

/** Why the file cannot be read as settings; empty when it can or is absent. */
juce::String whyUnreadableSettings (const juce::File& file);

/** Writes a settings file as JUCE's PropertiesFile would, replacing it whole:
    a temporary file beside it, every byte checked and on the disk, renamed
    over the old one, so a crash or a power cut leaves the old file or the new
    one, never half of one. Fails with the reason: its place taken by a
    folder, its folder by a file, the system's own (no room, no permission). */
juce::Result writeSettingsFile (juce::PropertiesFile& settings);

/** Writes a settings file that has changes (see writeSettingsFile). When it
    cannot, it logs "WARNING: settings not saved: " and the reason,
    once for each reason in a row, and the changes stay pending so the next
    write tries again; "NOTE: settings saved again" ends such a run. */
class SettingsWriter
{
public:
    /** True when the file holds every change, written now or before. */
    bool write (juce::PropertiesFile& settings);

private:
    juce::String lastFailure;
};

/** Key of the main settings file that holds the device manager's setup. */
inline constexpr const char* audioSetupKey = "audioSetup";

/** Key of the MCU settings file that holds the virtual MIDI port's name. */
inline constexpr const char* mcuPortNameKey = "mcuPortName";

/** The DAW's protocol, in the same file: "Mackie Control" or "HUI". */
inline constexpr const char* dawProtocolKey = "dawProtocol";

} // namespace ledra
