#include "app/SettingsFiles.h"

#include "app/Log.h"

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

#if JUCE_LINUX || JUCE_BSD
    // JUCE would put these in a hidden folder of the home directory here;
    // keep them beside the log, in the one data folder.
    options.folderName = getDataFolder().getFullPathName();
#endif

    return options;
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& suffix)
{
    return std::make_unique<juce::PropertiesFile> (settingsFileOptions (suffix));
}
