#include "SettingsFile.h"

#include "UntrustedXml.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

std::atomic<int> helperModeCache { -1 };

namespace
{
const char* const settingsTag = "orvelSettings";
const char* const uiScaleAttribute = "uiScale";
const char* const helperModeAttribute = "helperMode";

// A settings file is about a hundred bytes; a longer one is not ours and is not read at all.
constexpr size_t maxSettingsFileBytes = 1 << 20;

juce::File absoluteFolderFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);

    if (value == nullptr || ! juce::File::isAbsolutePath (value))
        return {};

    return juce::File (value);
}

// The file's text, or empty text for a missing, unreadable or oversized file. Read into memory
// and parsed from there: the framework's file-based reader would follow external entities to
// other files.
juce::String readSettingsText()
{
    juce::FileInputStream in (getSettingsFile());
    if (! in.openedOk())
        return {};

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxSettingsFileBytes + 1);
    if (data.getSize() > maxSettingsFileBytes)
        return {};

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

// The settings element with all its attributes and children, or null for a missing, unreadable,
// malformed, hostile or foreign file. The outer element is checked before the whole file is parsed.
std::unique_ptr<juce::XmlElement> readSettingsElement()
{
    const auto text = readSettingsText();
    if (! isSafeToParse (text))
        return nullptr;

    juce::XmlDocument document (text);
    auto outer = document.getDocumentElement (true);

    if (outer == nullptr || ! outer->getTagName().equalsIgnoreCase (settingsTag))
        return nullptr;

    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readOrCreateSettingsElement()
{
    if (auto element = readSettingsElement())
        return element;

    return std::make_unique<juce::XmlElement> (settingsTag);
}

// The home folder that the password database gives the user, as the framework finds it when HOME
// is not set; an empty path when there is no entry or no absolute folder in it.
juce::File homeFolderFromPasswordDatabase()
{
    std::vector<char> buffer ((size_t) std::max (sysconf (_SC_GETPW_R_SIZE_MAX), 16384L));
    passwd entry {};
    passwd* found = nullptr;

    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_dir == nullptr || ! juce::File::isAbsolutePath (found->pw_dir))
        return {};

    return juce::File (juce::CharPointer_UTF8 (found->pw_dir));
}

// A settings file that is a symbolic link (or a chain of them) is written through to its target,
// so the link stays and the file it names gets the new values.
juce::File followLinks (juce::File file)
{
    for (int hops = 0; hops < 40 && file.isSymbolicLink(); ++hops)
        file = file.getLinkedTarget();

    return file;
}

// Default text format: declaration, two CR LF, the element, CR LF; written to a temporary file
// beside the target and moved over it, so a failed write leaves the old file intact.
void writeSettingsElement (const juce::XmlElement& element)
{
    if (getSettingsFile() == juce::File())
        return;

    const auto file = followLinks (getSettingsFile());
    file.getParentDirectory().createDirectory();
    element.writeTo (file);
}
} // namespace

float clampUiScale (float scale)
{
    if (! std::isfinite (scale))
        return 1.0f;

    return juce::jlimit (minUiScale, maxUiScale, scale);
}

juce::File getLocalAppDataFolder()
{
    if (auto folder = absoluteFolderFromEnvironment ("XDG_CONFIG_HOME"); folder != juce::File())
        return folder;

    auto home = absoluteFolderFromEnvironment ("HOME");
    if (home == juce::File())
        home = homeFolderFromPasswordDatabase();

    return home == juce::File() ? juce::File() : home.getChildFile (".config");
}

juce::File getSettingsFile()
{
    // Without a config folder there is no settings file: the child of an empty path would be
    // /orvel in the root of the file system.
    const auto base = getLocalAppDataFolder();
    if (base == juce::File())
        return {};

    return base.getChildFile ("orvel").getChildFile ("Settings.xml");
}

float loadUiScale()
{
    const auto element = readSettingsElement();

    if (element == nullptr)
        return 1.0f;

    return clampUiScale ((float) element->getDoubleAttribute (uiScaleAttribute, 1.0));
}

bool isHelperModeEnabled()
{
    if (const int cached = helperModeCache.load(); cached == 0 || cached == 1)
        return cached == 1;

    bool enabled = true;

    if (const auto element = readSettingsElement(); element != nullptr && element->hasAttribute (helperModeAttribute))
    {
        const juce::juce_wchar first = element->getStringAttribute (helperModeAttribute).trimStart()[0];
        enabled = first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }

    helperModeCache.exchange (enabled ? 1 : 0);
    return enabled;
}

void storeUiScale (float scale)
{
    const float s = clampUiScale (scale);
    auto element = readOrCreateSettingsElement();
    const double stored = element->hasAttribute (uiScaleAttribute) ? element->getDoubleAttribute (uiScaleAttribute)
                                                                   : -1.0;

    if (std::abs (stored - (double) s) < 1e-4)
        return;

    element->setAttribute (uiScaleAttribute, juce::String (s, 4));
    writeSettingsElement (*element);
}

void storeHelperMode (bool enabled)
{
    helperModeCache.exchange (enabled ? 1 : 0);

    auto element = readOrCreateSettingsElement();
    element->setAttribute (helperModeAttribute, enabled ? "1" : "0");
    writeSettingsElement (*element);
}
