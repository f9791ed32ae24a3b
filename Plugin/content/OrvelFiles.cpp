// File utilities for the interface's file actions.
#include "content/OrvelFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>

// Passes a chosen file to an import callback, and replaces, writes, checks and trashes files for
// the interface. Writing goes through a temporary file that replaceByRename puts in place as the
// last step, so the target is not opened for writing. Failures come back as false, without a
// reason.
juce::String OrvelFiles::importSelection (const juce::FileChooser& chooser,
                                          const std::function<juce::String (const juce::File&)>& import)
{
    const auto file = chooser.getResult();
    if (file == juce::File())
        return {};
    return import (file);
}

bool OrvelFiles::replaceByRename (const juce::File& source, const juce::File& target)
{
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool OrvelFiles::isRegularFile (const juce::File& file)
{
    // stat follows symbolic links, so a link to a regular file passes.
    struct stat info {};
    return file.getFullPathName().startsWithChar ('/') && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISREG (info.st_mode);
}

bool OrvelFiles::writeReplacing (const juce::File& target, const void* data, size_t size)
{
    // The temporary file deletes itself unless the rename took it.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto path = temporary.getFile().getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop continues from where it stopped.
    for (auto* p = static_cast<const char*> (data); ok && size > 0;)
    {
        const auto written = ::write (fd, p, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure; otherwise the loop could spin without progress.
        ok = written > 0;
        if (ok)
        {
            p += written;
            size -= (size_t) written;
        }
    }
    // The call stands before ok, so the descriptor is still closed after a failed write.
    ok = ::fsync (fd) == 0 && ok;
    ok = ::close (fd) == 0 && ok;
    return ok && replaceByRename (temporary.getFile(), target);
}

bool OrvelFiles::moveToTrash (const juce::File& item)
{
    // The framework's own move leaves no restore record behind, so desktops neither list the
    // item nor can put it back; GLib writes one.
    GFile* file = g_file_new_for_path (item.getFullPathName().toRawUTF8());
    GError* error = nullptr;
    // The error object belongs to the caller and must be freed.
    const bool moved = g_file_trash (file, nullptr, &error) != 0;
    if (error != nullptr)
        g_error_free (error);
    g_object_unref (file);
    return moved;
}
