/*
 * Checks how the UI scale and the helper mode choice are kept in one XML settings file: where it
 * lies, what odd or hostile content reads as, the exact text written, and what happens when
 * writing fails. The fixture points the process environment at a temporary folder, so the
 * functions under test find their file there by their usual route. The helper mode choice is also
 * cached in a process-wide variable, which SetUp and some loops reset to -1; otherwise a value
 * from an earlier test or case would answer. Tests that change the user or folder permissions rely
 * on TearDown to undo that before the folder is deleted.
 */
#include "HostileXml.h"
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The declaration and blank line that the writers put before the root element, with CRLF line
// ends. Comparisons of the whole file text start with it, so a change of line ends or spacing
// fails them.
const char* const header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

// Every test works in a config folder of its own, named by $XDG_CONFIG_HOME.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart, and a folder left by
        // an earlier run leads to a different name instead of being reused.
        configFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("orvel-settings-" + juce::String (getpid()), "");
        ASSERT_TRUE (configFolder.createDirectory());
        setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);
        helperModeCache = -1;
    }

    void TearDown() override
    {
        // The user comes back first: the chmod and the deletion below need the rights of the user
        // that made the folder.
        if (geteuid() != realUid)
        {
            ASSERT_EQ (seteuid (realUid), 0);
        }

        // For any user but root, a folder left at 0555 would refuse the removal of its entries,
        // and the deletion would leave it behind.
        chmod (getSettingsFile().getParentDirectory().getFullPathName().toRawUTF8(), 0755);
        configFolder.deleteRecursively();
    }

    void writeSettings (const juce::String& text)
    {
        // The asserts end only this helper; the calling test goes on after a failure here.
        ASSERT_TRUE (getSettingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (getSettingsFile().replaceWithText (text));
    }

    static juce::String settingsText() { return getSettingsFile().loadFileAsString(); }

    juce::File configFolder;
    // Read when the fixture is built, before a test can switch, so it is the effective user to
    // return to.
    const uid_t realUid = geteuid();
};

TEST_F (SettingsFileTest, LocationFollowsTheConfigFolder)
{
    EXPECT_EQ (getSettingsFile(), configFolder.getChildFile ("orvel/Settings.xml"));

    // A relative XDG_CONFIG_HOME is ignored rather than resolved against the working directory, so
    // the result is .config below HOME.
    setenv ("XDG_CONFIG_HOME", "relative/folder", 1);
    setenv ("HOME", configFolder.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (getLocalAppDataFolder(), configFolder.getChildFile (".config"));

    unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (getLocalAppDataFolder(), configFolder.getChildFile (".config"));

    // Without HOME, the home folder the password database gives, as the framework finds it.
    const passwd* user = getpwuid (getuid());
    ASSERT_NE (user, nullptr);
    unsetenv ("HOME");
    EXPECT_EQ (getLocalAppDataFolder(), juce::File (user->pw_dir).getChildFile (".config"));
    // A relative HOME counts as none at all, so the password database decides here too.
    setenv ("HOME", "relative/home", 1);
    EXPECT_EQ (getLocalAppDataFolder(), juce::File (user->pw_dir).getChildFile (".config"));
}

// Runs the check in a child process as a user that has no entry in the password database, with
// neither HOME nor XDG_CONFIG_HOME set; true when it holds there. Needs root to switch users.
bool holdsWithoutAnyHomeFolder (bool (*check)())
{
    // Counts up from a fixed id until one has no entry, so the password database gives the child
    // no home folder either.
    uid_t stranger = 54321;
    while (getpwuid (stranger) != nullptr)
        ++stranger;

    // Giving up root by setuid cannot be undone, so it happens in a child; the child's changes to
    // the environment and the cache also stay out of the test process.
    const pid_t pid = fork();
    if (pid == 0)
    {
        unsetenv ("XDG_CONFIG_HOME");
        unsetenv ("HOME");
        // The group goes first, because after setuid the process may no longer change it. The
        // check runs only when both switches worked. _exit skips the exit handlers and destructors
        // copied from the parent, so the child ends with just its status: 0 when the check held, 1
        // otherwise.
        _exit (setgid (stranger) == 0 && setuid (stranger) == 0 && check() ? 0 : 1);
    }

    int status = -1;
    // A failed fork, a child killed by a signal and a non-zero exit all count as not holding.
    return pid > 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

TEST_F (SettingsFileTest, WithoutAConfigFolderNothingIsReadOrWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a user without a home folder";

    // The framework would take the child of an empty path as a folder in the file system's root.
    EXPECT_TRUE (holdsWithoutAnyHomeFolder ([]
    {
        // Such a file may already be on the machine, so its presence is compared before and after
        // instead of expecting none.
        const auto rootFile = juce::File ("/").getChildFile ("orvel/Settings.xml");
        const bool rootFileExisted = rootFile.existsAsFile();
        const bool noFile = getSettingsFile() == juce::File();
        storeUiScale (1.5f);
        storeHelperMode (false);

        // The stored 1.5 is lost, so the scale reads as the default 1.0.
        return noFile && rootFile.existsAsFile() == rootFileExisted && loadUiScale() == 1.0f
               && ! isHelperModeEnabled(); // the choice still holds in memory
    }));
}

TEST_F (SettingsFileTest, ClampsTheScale)
{
    EXPECT_FLOAT_EQ (clampUiScale (1.25f), 1.25f);
    EXPECT_FLOAT_EQ (clampUiScale (0.5f), 0.7f);
    EXPECT_FLOAT_EQ (clampUiScale (3.0f), 2.0f);
    // Values that are not finite give the default 1.0; infinity is not taken to the upper limit
    // 2.0.
    EXPECT_FLOAT_EQ (clampUiScale (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_FLOAT_EQ (clampUiScale (std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

// One file content with the results expected from both readers. 1.0 and true are also the
// defaults, so a row that must prove a value was read uses others.
struct Reading
{
    const char* content; // nullptr: no file
    float scale;
    bool helperMode;
};

TEST_F (SettingsFileTest, ReadsScaleAndHelperMode)
{
    // Text that is no number reads as 0 and is clamped, so "big" gives 0.7, while 1e39 exceeds the
    // float range, becomes infinite and gives 1.0. The root tag matches regardless of case. A
    // missing helperMode means on, but an empty one means off; leading spaces are skipped, so "
    // y" is on, while "2" is off.
    const Reading readings[] = {
        { nullptr, 1.0f, true },
        { "<orvelSettings uiScale=\"1.25\"/>", 1.25f, true },
        { "<orvelSettings uiScale=\"3\"/>", 2.0f, true },
        { "<orvelSettings uiScale=\"0.5\"/>", 0.7f, true },
        { "<orvelSettings uiScale=\"big\"/>", 0.7f, true },
        { "<orvelSettings uiScale=\"1e39\"/>", 1.0f, true },
        { "<orvelSettings uiScale=\"inf\"/>", 1.0f, true },
        { "<orvelSettings uiScale=\"  1.5\"/>", 1.5f, true },
        { "<orvelSettings/>", 1.0f, true },
        { "<otherSettings uiScale=\"1.5\" helperMode=\"0\"/>", 1.0f, true },
        { "<orvelSettings uiScale=\"1.5\" helperMode=\"0", 1.0f, true },
        { "not xml", 1.0f, true },
        { "<OrvelSettings uiScale=\"1.5\" helperMode=\"0\"/>", 1.5f, false },
        { "<orvelSettings helperMode=\"\"/>", 1.0f, false },
        { "<orvelSettings helperMode=\"false\"/>", 1.0f, false },
        { "<orvelSettings helperMode=\"no\"/>", 1.0f, false },
        { "<orvelSettings helperMode=\"1\"/>", 1.0f, true },
        { "<orvelSettings helperMode=\"  y\"/>", 1.0f, true },
        { "<orvelSettings helperMode=\"True\"/>", 1.0f, true },
        { "<orvelSettings helperMode=\"2\"><child/></orvelSettings>", 1.0f, false },
    };

    for (const auto& reading : readings)
    {
        SCOPED_TRACE (reading.content != nullptr ? reading.content : "no file");
        // The file of the previous row goes first, so a row without content meets no file at all.
        getSettingsFile().deleteFile();
        if (reading.content != nullptr)
            writeSettings (reading.content);

        helperModeCache = -1;
        EXPECT_FLOAT_EQ (loadUiScale(), reading.scale);
        EXPECT_EQ (isHelperModeEnabled(), reading.helperMode);
    }
}

// Files that would crash the framework's parser, reach outside the file or are far too long read
// as no settings, and reading leaves them as they are.
TEST_F (SettingsFileTest, HostileFilesReadAsNoSettings)
{
    // If the external entity were followed, the scale would read 1.5 from this file instead of the
    // default.
    const auto elsewhere = configFolder.getChildFile ("scale.txt");
    ASSERT_TRUE (elsewhere.replaceWithText ("1.5"));

    auto cases = hostileXml::all ("orvelSettings", 200000);
    cases.emplace_back ("external entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + elsewhere.getFullPathName().toStdString()
                                               + "\">]><orvelSettings uiScale=\"&e;\" helperMode=\"0\"/>");
    // Both values differ from the defaults, so reading either one would show.
    cases.emplace_back ("document type declaration",
                        "<!DOCTYPE orvelSettings><orvelSettings uiScale=\"1.5\" helperMode=\"0\"/>");
    // The root element is complete before the 1,048,576 spaces begin, so the length alone is the
    // reason for refusal.
    cases.emplace_back ("longer than a settings file",
                        "<orvelSettings uiScale=\"1.5\" helperMode=\"0\"/>" + std::string (1 << 20, ' '));

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        writeSettings (juce::String (text));
        helperModeCache = -1;

        EXPECT_FLOAT_EQ (loadUiScale(), 1.0f);
        EXPECT_TRUE (isHelperModeEnabled());
        // Compared with the bytes written, as the readers must not replace or trim a file they
        // refuse.
        EXPECT_EQ (getSettingsFile().getSize(), (juce::int64) text.size());
    }
}

TEST_F (SettingsFileTest, HelperModeIsReadOncePerProcess)
{
    writeSettings ("<orvelSettings helperMode=\"0\"/>");
    // This first read fills the cache, which is why the rewritten file below has no effect until
    // storeHelperMode changes the cached value too.
    EXPECT_FALSE (isHelperModeEnabled());

    writeSettings ("<orvelSettings helperMode=\"1\"/>");
    EXPECT_FALSE (isHelperModeEnabled());

    storeHelperMode (true);
    EXPECT_TRUE (isHelperModeEnabled());
}

TEST_F (SettingsFileTest, WritesTheExactTextFromScratch)
{
    // Storing the default into a missing file still writes it, with four decimals.
    storeUiScale (1.0f);
    EXPECT_EQ (settingsText(), juce::String (header) + "<orvelSettings uiScale=\"1.0000\"/>\r\n");

    storeHelperMode (false);
    EXPECT_EQ (settingsText(), juce::String (header) + "<orvelSettings uiScale=\"1.0000\" helperMode=\"0\"/>\r\n");
    EXPECT_FALSE (isHelperModeEnabled());

    // With the file gone the next write starts from an empty element: the scale stored before does
    // not come back.
    getSettingsFile().deleteFile();
    storeHelperMode (true);
    EXPECT_EQ (settingsText(), juce::String (header) + "<orvelSettings helperMode=\"1\"/>\r\n");
}

TEST_F (SettingsFileTest, RewriteKeepsForeignAttributesAndChildren)
{
    // The tag in another case is accepted as ours and must keep its spelling. The scale stands
    // between two foreign attributes to show that the order is kept.
    writeSettings ("<OrvelSettings zeta=\"1\" uiScale=\"1.2\" alpha=\"2\"><note text=\"kept\"/></OrvelSettings>");

    storeUiScale (1.25f);
    storeHelperMode (true);

    const auto element = juce::parseXML (getSettingsFile());
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "OrvelSettings");
    // Three attributes come from the file; uiScale is changed in its place, while helperMode, not
    // there before, is added at the end.
    ASSERT_EQ (element->getNumAttributes(), 4);
    const char* const names[] = { "zeta", "uiScale", "alpha", "helperMode" };
    const char* const values[] = { "1", "1.2500", "2", "1" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (element->getAttributeName (i), names[i]);
        EXPECT_EQ (element->getAttributeValue (i), values[i]);
    }
    ASSERT_NE (element->getChildByName ("note"), nullptr);
    EXPECT_EQ (element->getChildByName ("note")->getStringAttribute ("text"), "kept");
}

TEST_F (SettingsFileTest, ScaleWritesOnlyWhenItChanges)
{
    // 1.25004 is the same as 1.25 at the four decimals written. A rewrite would leave 1.2500, so
    // the untouched fifth digit shows that nothing was written.
    const auto unchanged = juce::String (header) + "<orvelSettings uiScale=\"1.25004\" helperMode=\"0\"/>\r\n";
    writeSettings (unchanged);
    storeUiScale (1.25f);
    EXPECT_EQ (settingsText(), unchanged);

    writeSettings ("<orvelSettings uiScale=\"1.2\" helperMode=\"0\"/>");
    storeUiScale (1.25f);
    EXPECT_EQ (settingsText(), juce::String (header) + "<orvelSettings uiScale=\"1.2500\" helperMode=\"0\"/>\r\n");

    // The value is clamped before it is written: 5 is stored as 2.0000, and NaN below as 1.0000.
    storeUiScale (5.0f);
    EXPECT_TRUE (settingsText().contains ("uiScale=\"2.0000\""));

    storeUiScale (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (settingsText().contains ("uiScale=\"1.0000\""));

    // A foreign file is replaced by one of ours.
    writeSettings ("<other keep=\"no\"/>");
    storeUiScale (1.5f);
    EXPECT_EQ (settingsText(), juce::String (header) + "<orvelSettings uiScale=\"1.5000\"/>\r\n");
}

// A settings file that is a symbolic link stays one: the writers write through to the file it
// names (following a chain of links; a missing target is created), the readers read it.
TEST_F (SettingsFileTest, WritesThroughASymbolicLink)
{
    const auto elsewhere = configFolder.getChildFile ("elsewhere");
    const auto target = elsewhere.getChildFile ("Settings.xml");
    const auto chained = configFolder.getChildFile ("chained.xml");
    struct Case
    {
        const char* name;
        juce::String linkText; // what the link at the settings file's place holds
        bool targetExists;
    };
    // The relative text counts from the folder that holds the link, so it leads to the same target
    // as the absolute one.
    const Case cases[] = {
        { "absolute link", target.getFullPathName(), true },
        { "relative link", "../elsewhere/Settings.xml", true },
        { "chain of links", chained.getFullPathName(), true },
        { "link to a missing file", target.getFullPathName(), false },
    };
    ASSERT_TRUE (getSettingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (elsewhere.createDirectory());
    // Only the third case goes through this link: settings file to chained.xml to target.
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), chained.getFullPathName().toRawUTF8()), 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        target.deleteFile();
        if (c.targetExists)
        {
            ASSERT_TRUE (target.replaceWithText ("<orvelSettings helperMode=\"0\"/>"));
        }
        // This removes the link of the previous case, not its target; symlink would fail if the
        // name were still taken.
        getSettingsFile().deleteFile();
        ASSERT_EQ (symlink (c.linkText.toRawUTF8(), getSettingsFile().getFullPathName().toRawUTF8()), 0);

        storeUiScale (1.5f);
        storeHelperMode (true);

        // A writer that put a regular file in the link's place would fail here, even with the
        // right text in it.
        EXPECT_TRUE (getSettingsFile().isSymbolicLink());
        // New attributes go at the end: a target that had helperMode gets uiScale after it, while
        // a new file gets them in the order of the two store calls.
        EXPECT_EQ (target.loadFileAsString(),
                   juce::String (header) + "<orvelSettings " + (c.targetExists ? "helperMode=\"1\" uiScale=\"1.5000\""
                                                                               : "uiScale=\"1.5000\" helperMode=\"1\"")
                       + "/>\r\n");
        EXPECT_FLOAT_EQ (loadUiScale(), 1.5f);
    }
}

TEST_F (SettingsFileTest, UnwritableFolderKeepsTheOldFileAndTheValueInMemory)
{
    const auto old = juce::String (header) + "<orvelSettings uiScale=\"1.2000\" helperMode=\"1\"/>\r\n";
    writeSettings (old);
    // Puts true into the cache. The file keeps saying 1, so the false expected at the end can only
    // come from the value the store left in memory.
    EXPECT_TRUE (isHelperModeEnabled());

    // Root ignores permissions: run the writes as an unprivileged user.
    chmod (configFolder.getFullPathName().toRawUTF8(), 0755);
    // 0555 lets the folder be read, but no file be created, renamed or removed in it.
    chmod (getSettingsFile().getParentDirectory().getFullPathName().toRawUTF8(), 0555);
    if (geteuid() == 0)
    {
        // Only the effective user changes, so TearDown can still switch back to root.
        ASSERT_EQ (seteuid (65534), 0);
    }

    storeHelperMode (false);
    storeUiScale (1.5f);

    EXPECT_FALSE (isHelperModeEnabled());
    EXPECT_EQ (settingsText(), old);
    // Just the settings file remains: a failed write leaves no temporary file beside it.
    EXPECT_EQ (getSettingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1);
}
} // namespace
