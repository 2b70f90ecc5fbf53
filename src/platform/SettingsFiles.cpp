#include "platform/SettingsFiles.h"

#include "platform/Log.h"
#include "platform/StoredText.h"

juce::PropertiesFile::Options settingsFileOptions (const juce::String& suffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Ledra Launchpad Mini MK3";
    options.filenameSuffix = suffix;
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

#if ! JUCE_MAC
    // Beside the log, in the one data folder. On Linux JUCE would put these
    // in a hidden folder of the home directory; on Windows it would pick the
    // same folder, but only the log knows when tests have moved it.
    options.folderName = getDataFolder().getFullPathName();
#endif

    return options;
}

bool isReadableSettingsFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return false;

    return ledra::isStorableText (static_cast<const char*> (data.getData()), data.getSize());
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& suffix)
{
    const auto options = settingsFileOptions (suffix);
    const auto file = options.getDefaultFile();

    // A file JUCE's XML reader cannot take safely is put aside (not deleted)
    // and the program starts from defaults.
    if (file.existsAsFile() && ! isReadableSettingsFile (file))
    {
        const auto keep = file.getSiblingFile (file.getFileName() + ".unreadable");
        keep.deleteFile();
        file.moveFileTo (keep);
        logLine ("NOTE: settings file \"" + file.getFileName() + "\" is not readable text; starting from defaults (kept as \"" + keep.getFileName() + "\")");
    }

    return std::make_unique<juce::PropertiesFile> (options);
}
