// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The bundle lookup among loaded modules, the property-list reader behind it, and the clock.

#include "ToolkitTestSupport.h"

#include "CFBundle.h"
#include "PlatformClock.h"

#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace
{

// The lookup tests expect the module named by GROLT_TEST_BUNDLE_MODULE to declare this identifier,
// so change both together.
constexpr const char* kTestBundleId = "org.grolt.test.toolkit-bundle";
constexpr const char* kFakeBundleId = "org.grolt.test.not-a-bundle";

bool isLoaded(const char* inPath)
{
    // RTLD_NOLOAD gives a handle only when the module is already resident, so asking never loads
    // it. A successful call still adds a reference, which the dlclose below gives back; without
    // that the module could not be unloaded by the test that opened it.
    void* handle = dlopen(inPath, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

std::string filename(const std::string& inPath)
{
    return std::filesystem::path(inPath).filename().string();
}

} // namespace

TEST(ConstantStrings, EqualTextsGiveTheSameString)
{
    // The results of CFSTR are compared directly and not as text; the characters are checked
    // separately with EXPECT_STREQ.
    EXPECT_EQ(CFSTR("org.grolt.a"), CFSTR("org.grolt.a"));
    EXPECT_NE(CFSTR("org.grolt.a"), CFSTR("org.grolt.b"));
    EXPECT_STREQ(PlatformStringGetCString(CFSTR("org.grolt.a")), "org.grolt.a");
    // EXPECT_STREQ tells a null pointer from an empty text, so a null string must read as a real,
    // empty C string.
    EXPECT_STREQ(PlatformStringGetCString(nullptr), "");
}

TEST(BundleLookup, FindsNothingWhileNoBundleIsLoaded)
{
    // All tests of one run share the process's loaded modules, and an earlier dlclose need not
    // have unloaded the bundle, so its absence can't be assumed here.
    if (isLoaded(GROLT_TEST_BUNDLE_MODULE))
        GTEST_SKIP() << "the test bundle was loaded by an earlier test of this process";
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR(kTestBundleId)), nullptr);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("org.grolt.no-such-bundle")), nullptr);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("")), nullptr);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(nullptr), nullptr);
    // Both path queries must accept a null bundle, so the result of a failed lookup can be passed
    // straight on.
    EXPECT_EQ(PlatformBundleGetResourcesPath(nullptr), "");
    EXPECT_EQ(PlatformBundleGetPath(nullptr), "");
}

TEST(BundleLookup, FindsTheLoadedBundleByTheIdentifierInItsInfoPlist)
{
    void* handle = dlopen(GROLT_TEST_BUNDLE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR(kTestBundleId));
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR(kTestBundleId)), bundle) << "one object per bundle";
    EXPECT_EQ(PlatformBundleGetIdentifier(bundle), kTestBundleId);
    EXPECT_EQ(filename(PlatformBundleGetPath(bundle)), "TestBundle.aaxplugin");
    const std::filesystem::path resources = PlatformBundleGetResourcesPath(bundle);
    EXPECT_EQ(resources, std::filesystem::path(PlatformBundleGetPath(bundle)) / "Contents" / "Resources");
    // canonical() resolves links and dot segments, so two spellings of the same file compare
    // equal.
    EXPECT_EQ(std::filesystem::canonical(PlatformBundleGetModulePath(bundle)),
              std::filesystem::canonical(GROLT_TEST_BUNDLE_MODULE));
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("org.grolt.no-such-bundle")), nullptr);

    // With the bundle made known to the toolkit, bitmaps load from its resources by name.
    gBundleRef = bundle;
    VSTGUI::SharedPointer<VSTGUI::CBitmap> picture = new VSTGUI::CBitmap("Grolt_simple_switch.png");
    // Cleared before any check or dlclose, so no later test sees this bundle. The picture must
    // therefore stay usable without the global.
    gBundleRef = nullptr;
    EXPECT_TRUE(picture->isLoaded());
    EXPECT_GT(picture->getHeight(), 0.);

    dlclose(handle);
    // dlclose drops only this test's reference and the loader may keep the module, so the lookup
    // is checked only once it is really gone.
    if (!isLoaded(GROLT_TEST_BUNDLE_MODULE))
    {
        EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR(kTestBundleId)), nullptr) << "unloaded again";
    }
}

TEST(BundleLookup, IgnoresModulesOutsideABundleLayout)
{
    void* handle = dlopen(GROLT_TEST_FAKE_BUNDLE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // The module is resident at this point, so a null result comes from where it lies and not from
    // its absence.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR(kFakeBundleId)), nullptr);
    dlclose(handle);
}

struct PlistCase
{
    const char* name;
    const char* xml;
    // An empty text also stands for failure: a missing key, a value of another type and a
    // truncated document all give it.
    const char* expected;
};

TEST(PropertyList, ReadsTheStringOfATopLevelKey)
{
    // In the entities case decimal 65 becomes A and hexadecimal 42, which is 66, becomes B. The
    // stray string after the integer must not be taken as the key's value, and the unclosed string
    // must give nothing, not the part read so far.
    const PlistCase cases[] = {
        {"plain",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist>
<plist version="1.0">
<dict>
	<key>CFBundleExecutable</key>
	<string>Grolt-S</string>
	<key>CFBundleIdentifier</key>
	<string>org.grolt.plugin</string>
</dict>
</plist>)",
         "org.grolt.plugin"},
        {"entities",
         "<plist><dict><key>CFBundleIdentifier</key><string>a&amp;b&lt;&#65;&#x42;</string></dict></plist>",
         "a&b<AB"},
        {"nested dict and array values are skipped",
         "<plist><dict><key>Other</key><dict><key>CFBundleIdentifier</key><string>inner</string></dict>"
         "<key>List</key><array><string>x</string></array>"
         "<key>CFBundleIdentifier</key><string>outer</string></dict></plist>",
         "outer"},
        {"commented out",
         "<plist><dict><!-- <key>CFBundleIdentifier</key><string>old</string> -->"
         "<key>CFBundleIdentifier</key><string>new</string></dict></plist>",
         "new"},
        {"value that is not a string",
         "<plist><dict><key>CFBundleIdentifier</key><integer>3</integer>"
         "<string>stray</string></dict></plist>",
         ""},
        {"empty string", "<plist><dict><key>CFBundleIdentifier</key><string/></dict></plist>", ""},
        {"missing key", "<plist><dict><key>CFBundleName</key><string>x</string></dict></plist>", ""},
        {"not a property list", "CFBundleIdentifier = org.grolt.plugin", ""},
        {"cut short", "<plist><dict><key>CFBundleIdentifier</key><string>org.gro", ""},
    };
    for (const PlistCase& c : cases)
        EXPECT_EQ(PlatformPlistGetString(c.xml, "CFBundleIdentifier"), c.expected) << c.name;
}

namespace
{
uint32_t countingClock(void* inCtx)
{
    // Increments before returning, so the first reading is one above the starting value.
    return ++*static_cast<uint32_t*>(inCtx);
}

// Removes any installed clock whatever the test's outcome.
struct WallClockAfterwards
{
    ~WallClockAfterwards() { PlatformSetTickSource(nullptr, nullptr); }
};
} // namespace

TEST(Clock, AnInstalledSourceReplacesTheWallClockUntilRemoved)
{
    WallClockAfterwards restore;
    // Two below the wrap: the first reading is 0xFFFFFFFF and the second is 0.
    uint32_t count = 0xFFFFFFFEu;
    PlatformSetTickSource(countingClock, &count);
    EXPECT_EQ(PlatformGetTicks(), 0xFFFFFFFFu);
    EXPECT_EQ(PlatformGetTicks(), 0u) << "wraps like a 32-bit millisecond count";
    // The null function alone removes the source, even though a context is still passed.
    PlatformSetTickSource(nullptr, &count);
    const uint32_t before = PlatformGetTicks();
    EXPECT_EQ(count, 0u) << "the removed source is not called any more";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Unsigned subtraction stays right across a wrap: from 0xFFFFFFF0 to 0x0000000E it gives 30.
    const uint32_t elapsed = PlatformGetTicks() - before;
    // One millisecond of slack for rounding; the wide upper bound keeps a busy machine from
    // failing the test.
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 60000u);
}
