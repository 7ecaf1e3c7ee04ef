#include "SettingsFile.h"

#include "UntrustedXml.h"

#include <cmath>
#include <cstdlib>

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

// Default text format: declaration, two CR LF, the element, CR LF; written to a temporary file
// beside the target and moved over it, so a failed write leaves the old file intact.
void writeSettingsElement (const juce::XmlElement& element)
{
    const auto file = getSettingsFile();
    if (file == juce::File())
        return;

    file.getParentDirectory().createDirectory();
    element.writeTo (file);
}
} // namespace

float clampUiScale (float scale)
{
    if (! std::isfinite (scale))
        return 1.0f;

    return juce::jlimit (0.7f, 2.0f, scale);
}

juce::File getLocalAppDataFolder()
{
    if (auto folder = absoluteFolderFromEnvironment ("XDG_CONFIG_HOME"); folder != juce::File())
        return folder;

    if (auto home = absoluteFolderFromEnvironment ("HOME"); home != juce::File())
        return home.getChildFile (".config");

    return {};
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
