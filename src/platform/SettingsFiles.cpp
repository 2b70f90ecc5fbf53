#include "platform/SettingsFiles.h"

#include "platform/Log.h"
#include "platform/ProductName.h"
#include "platform/StoredText.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ledra
{

juce::PropertiesFile::Options settingsFileOptions (const juce::String& suffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = product::fileStem;
    options.filenameSuffix = suffix;
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = -1; // SettingsWriter writes them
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

juce::String whyUnreadableSettings (const juce::File& file)
{
    if (! file.exists())
        return {};

    if (file.isDirectory())
        return "it is a folder";

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return in.getStatus().getErrorMessage().isNotEmpty() ? in.getStatus().getErrorMessage() : juce::String ("it cannot be opened");

    juce::MemoryBlock data;

    if (in.readIntoMemoryBlock (data) != (size_t) file.getSize())
        return "it cannot be read whole";

    if (! ledra::isStorableText (static_cast<const char*> (data.getData()), data.getSize()))
        return "not text";

    // Settings are written only as XML; anything else, or a document cut
    // short, holds nothing the program can trust.
    juce::XmlDocument document (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize()));

    if (const auto root = document.getDocumentElement(); root == nullptr || ! root->hasTagName ("PROPERTIES"))
        return "not settings: " + (document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("another document"));

    return {};
}

OpenedSettings openSettingsFile (const juce::String& suffix)
{
    const auto options = settingsFileOptions (suffix);
    const auto file = options.getDefaultFile();
    OpenedSettings opened;
    opened.unreadable = whyUnreadableSettings (file);

    // Put aside, never deleted: the musician may want it back.
    if (opened.unreadable.isNotEmpty())
    {
        auto keep = file.getSiblingFile (file.getFileName() + ".unreadable");

        for (int n = 2; keep.exists(); ++n)
            keep = file.getSiblingFile (file.getFileName() + ".unreadable-" + juce::String (n));

        const auto kept = file.moveFileTo (keep);
        logLine ("WARNING: settings file \"" + file.getFullPathName() + "\" could not be read (" + opened.unreadable + "); defaults used, " + (kept ? "what it held kept as \"" + keep.getFileName() + "\"" : juce::String ("and it could not be put aside")));
    }

    opened.file = std::make_unique<juce::PropertiesFile> (options);
    return opened;
}

namespace
{
    /** The file as PropertiesFile writes it in its XML form. */
    juce::String settingsText (juce::PropertiesFile& settings)
    {
        const juce::ScopedLock lock (settings.getLock());
        juce::XmlElement document ("PROPERTIES");
        const auto& values = settings.getAllProperties();

        for (int i = 0; i < values.size(); ++i)
        {
            auto* entry = document.createNewChildElement ("VALUE");
            entry->setAttribute ("name", values.getAllKeys()[i]);

            // A value that is XML is kept as an element, as JUCE keeps it.
            if (auto child = juce::parseXML (values.getAllValues()[i]))
                entry->addChildElement (child.release());
            else
                entry->setAttribute ("val", values.getAllValues()[i]);
        }

        return document.toString();
    }

    /** Writes every byte to a new file and to the disk, or says why not. JUCE's
        own file stream takes a short write (a file size limit, a disk that
        filled up meanwhile) for a whole one. */
    juce::Result writeWhole (const juce::File& file, const char* data, size_t size)
    {
#if JUCE_WINDOWS
        juce::FileOutputStream out (file);

        if (out.failedToOpen())
            return out.getStatus();

        out.write (data, size);
        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();

        return file.getSize() == (juce::int64) size ? juce::Result::ok() : juce::Result::fail ("the file was cut short");
#else
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

        if (fd < 0)
            return juce::Result::fail (std::strerror (errno));

        size_t done = 0;
        int error = 0;

        while (done < size && error == 0)
        {
            const auto written = ::write (fd, data + done, size - done);

            if (written > 0)
                done += (size_t) written;
            else if (written < 0 && errno != EINTR)
                error = errno;
        }

        if (error == 0 && ::fsync (fd) != 0)
            error = errno;

        if (::close (fd) != 0 && error == 0)
            error = errno;

        return error == 0 ? juce::Result::ok() : juce::Result::fail (std::strerror (error));
#endif
    }

    juce::String quoted (const juce::File& file)
    {
        return "\"" + file.getFullPathName() + "\"";
    }
} // namespace

juce::Result writeSettingsFile (juce::PropertiesFile& settings)
{
    const auto& file = settings.getFile();

    if (file.isDirectory())
        return juce::Result::fail (quoted (file) + " is a folder");

    const auto folder = file.getParentDirectory();

    if (folder.existsAsFile())
        return juce::Result::fail (quoted (folder) + " is a file, not a folder");

    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail (quoted (folder) + ": " + made.getErrorMessage());

    // A temporary file beside it, renamed over it once it is all on the disk.
    const auto text = settingsText (settings);
    const juce::TemporaryFile temporary (file);

    if (const auto written = writeWhole (temporary.getFile(), text.toRawUTF8(), text.getNumBytesAsUTF8()); written.failed())
        return juce::Result::fail (quoted (file) + ": " + written.getErrorMessage());

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (quoted (file) + ": it could not be replaced");

    settings.setNeedsToBeSaved (false);
    return juce::Result::ok();
}

bool SettingsWriter::write (juce::PropertiesFile& settings)
{
    if (! settings.needsToBeSaved())
        return true;

    const auto result = writeSettingsFile (settings);

    if (result.wasOk())
    {
        if (lastFailure.isNotEmpty())
            logLine ("NOTE: settings saved again: " + settings.getFile().getFileName());

        lastFailure.clear();
        return true;
    }

    if (result.getErrorMessage() != lastFailure)
        logLine ("WARNING: settings not saved: " + result.getErrorMessage());

    lastFailure = result.getErrorMessage();
    return false;
}

} // namespace ledra
