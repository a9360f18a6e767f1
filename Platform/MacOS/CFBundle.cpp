// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "CFBundle.h"

#include <link.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

// Finds the bundle of a loaded plug-in module by its identifier. CFSTR interns the identifier
// text, and CFBundleGetBundleWithIdentifier hands it to findBundle, which walks the loaded
// modules, works out each one's bundle folder and compares the identifier that
// PlatformPlistGetString reads from its Info.plist. The handles point into two process-wide tables
// whose entries are added under one mutex. The accessors turn a null handle into empty text.
struct __CFString
{
    std::string text;
};

// One entry per bundle folder, keyed by `path`. The two folder paths are set when the entry is
// made; the identifier and module path are written again by each lookup that matches.
struct __CFBundle
{
    std::string identifier;
    std::string path;
    std::string resourcesPath;
    std::string modulePath;
};

namespace
{
namespace fs = std::filesystem;

constexpr const char* kBundleExtension = ".aaxplugin";

std::mutex& registryMutex()
{
    // Built on first use, so a call from another file's static initializer still finds a working
    // mutex.
    static std::mutex mutex;
    return mutex;
}

// Strings and bundles are handed out as plain pointers that stay valid for the whole process,
// so they live in these tables and are only freed at exit.
std::map<std::string, std::unique_ptr<__CFString>>& stringTable()
{
    static std::map<std::string, std::unique_ptr<__CFString>> table;
    return table;
}

std::map<std::string, std::unique_ptr<__CFBundle>>& bundleTable()
{
    static std::map<std::string, std::unique_ptr<__CFBundle>> table;
    return table;
}

int collectModule(dl_phdr_info* inInfo, size_t, void* inModules)
{
    // The main program comes with an empty name; it is never a bundle module.
    if (inInfo->dlpi_name && *inInfo->dlpi_name)
        static_cast<std::vector<std::string>*>(inModules)->push_back(inInfo->dlpi_name);
    // Zero keeps dl_iterate_phdr going; any other value would end the walk at this module.
    return 0;
}

std::vector<std::string> loadedModules()
{
    std::vector<std::string> modules;
    // Only names are gathered inside the callback; the file reading is left to findBundle, after
    // the walk is over.
    dl_iterate_phdr(collectModule, &modules);
    return modules;
}

// The bundle folder of a module at <Name>.aaxplugin/Contents/<arch>/<module>, or empty.
fs::path bundleOfModule(const fs::path& inModule)
{
    // For /p/A.aaxplugin/Contents/x64/A.so the three steps up give /p/A.aaxplugin/Contents/x64,
    // then /p/A.aaxplugin/Contents, then /p/A.aaxplugin. The name of the <arch> folder is free,
    // but it must have one.
    const fs::path arch = inModule.parent_path();
    const fs::path contents = arch.parent_path();
    fs::path bundle = contents.parent_path();
    if (arch.filename().empty() || contents.filename() != "Contents" ||
        bundle.extension() != kBundleExtension)
        return {};
    if (bundle.stem().empty()) return {};
    return bundle;
}

std::string readFile(const fs::path& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    // A file that cannot be opened reads as empty text, which findBundle takes as no match.
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Codes from 0x110000 up lie beyond Unicode and add nothing.
void appendUtf8(std::string& ioText, unsigned long inCode)
{
    if (inCode < 0x80)
        ioText += static_cast<char>(inCode);
    else if (inCode < 0x800)
    {
        // For 0xE9 the upper bits give 0xC0 | 3 = 0xC3 and the lower six give 0x80 | 0x29 = 0xA9.
        ioText += static_cast<char>(0xC0 | (inCode >> 6));
        ioText += static_cast<char>(0x80 | (inCode & 0x3F));
    }
    else if (inCode < 0x10000)
    {
        ioText += static_cast<char>(0xE0 | (inCode >> 12));
        ioText += static_cast<char>(0x80 | ((inCode >> 6) & 0x3F));
        ioText += static_cast<char>(0x80 | (inCode & 0x3F));
    }
    else if (inCode < 0x110000)
    {
        ioText += static_cast<char>(0xF0 | (inCode >> 18));
        ioText += static_cast<char>(0x80 | ((inCode >> 12) & 0x3F));
        ioText += static_cast<char>(0x80 | ((inCode >> 6) & 0x3F));
        ioText += static_cast<char>(0x80 | (inCode & 0x3F));
    }
}

// Decodes in a single pass, so an ampersand that comes out of an entity is never read as the start
// of another. Entities it does not know stay as written.
std::string decodeEntities(const std::string& inText)
{
    std::string out;
    out.reserve(inText.size());
    for (size_t i = 0; i < inText.size(); ++i)
    {
        if (inText[i] != '&')
        {
            out += inText[i];
            continue;
        }
        const size_t end = inText.find(';', i);
        // With no semicolon left, no later entity can be complete either, so the rest is copied as
        // it is.
        if (end == std::string::npos)
        {
            out += inText.substr(i);
            break;
        }
        const std::string entity = inText.substr(i + 1, end - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#')
        {
            // Both #x41 and #65 give code 65, the letter A: the prefix is cut off and the base
            // chosen to suit.
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string digits = entity.substr(hex ? 2 : 1);
            char* stop = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            if (digits.empty() || *stop != '\0')
                out += inText.substr(i, end - i + 1);
            else
                appendUtf8(out, code);
        }
        else
            out += inText.substr(i, end - i + 1);
        // Leaves i on the semicolon, which the loop's own increment then steps over.
        i = end;
    }
    return out;
}

CFBundleRef findBundle(const std::string& inIdentifier)
{
    for (const std::string& module : loadedModules())
    {
        std::error_code error;
        // Made absolute and free of dot parts first, because bundleOfModule counts folders by name
        // and a ".." would throw the count off.
        fs::path modulePath = fs::absolute(fs::path(module), error).lexically_normal();
        if (error) continue;
        fs::path bundlePath = bundleOfModule(modulePath);
        if (bundlePath.empty())
        {
            // A module loaded through a link may still sit in a bundle.
            modulePath = fs::weakly_canonical(modulePath, error);
            if (error) continue;
            bundlePath = bundleOfModule(modulePath);
        }
        if (bundlePath.empty()) continue;
        const std::string plist = readFile(bundlePath / "Contents" / "Info.plist");
        if (plist.empty() || PlatformPlistGetString(plist, "CFBundleIdentifier") != inIdentifier) continue;

        // Taken only once a match is found, so the plists are read without holding up other
        // threads. The mutex is not recursive, so callers must not hold it already.
        std::lock_guard<std::mutex> lock(registryMutex());
        // The subscript creates an empty slot for a new folder; a known folder gives back the same
        // object, so repeated lookups return the same handle.
        std::unique_ptr<__CFBundle>& bundle = bundleTable()[bundlePath.string()];
        if (!bundle)
        {
            bundle = std::make_unique<__CFBundle>();
            bundle->path = bundlePath.string();
            bundle->resourcesPath = (bundlePath / "Contents" / "Resources").string();
        }
        bundle->identifier = inIdentifier;
        bundle->modulePath = modulePath.string();
        return bundle.get();
    }
    return nullptr;
}
} // namespace

CFStringRef CFSTR(const char* inText)
{
    const std::string text = inText ? inText : "";
    std::lock_guard<std::mutex> lock(registryMutex());
    // Equal texts share one entry and therefore one pointer; null shares the entry of the empty
    // text.
    std::unique_ptr<__CFString>& entry = stringTable()[text];
    if (!entry) entry = std::make_unique<__CFString>(__CFString{text});
    return entry.get();
}

const char* PlatformStringGetCString(CFStringRef inString)
{
    return inString ? inString->text.c_str() : "";
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef inIdentifier)
{
    // An empty identifier is refused here because a plist lacking the key also reads as empty, and
    // the two would match in findBundle.
    if (!inIdentifier || inIdentifier->text.empty()) return nullptr;
    return findBundle(inIdentifier->text);
}

std::string PlatformBundleGetPath(CFBundleRef inBundle)
{
    return inBundle ? inBundle->path : std::string();
}

std::string PlatformBundleGetResourcesPath(CFBundleRef inBundle)
{
    return inBundle ? inBundle->resourcesPath : std::string();
}

std::string PlatformBundleGetModulePath(CFBundleRef inBundle)
{
    return inBundle ? inBundle->modulePath : std::string();
}

std::string PlatformBundleGetIdentifier(CFBundleRef inBundle)
{
    return inBundle ? inBundle->identifier : std::string();
}

// Walks the elements in order, keeping count of how deep the dict and array nesting is, and
// takes the string that directly follows the wanted key of the outermost dict.
std::string PlatformPlistGetString(const std::string& inXml, const std::string& inKey)
{
    // The outermost dict brings the depth to 1, the only level at which keys and strings count;
    // the same key in a nested dict sits at 2 or deeper and is passed over.
    int depth = 0;
    bool wantedKeyPending = false;
    size_t pos = 0;
    while ((pos = inXml.find('<', pos)) != std::string::npos)
    {
        if (inXml.compare(pos, 4, "<!--") == 0)
        {
            // A comment is jumped as a whole, since elements inside it would otherwise be read as
            // real ones.
            const size_t end = inXml.find("-->", pos + 4);
            if (end == std::string::npos) break;
            pos = end + 3;
            continue;
        }
        if (inXml.compare(pos, 2, "<?") == 0 || inXml.compare(pos, 2, "<!") == 0)
        {
            const size_t end = inXml.find('>', pos);
            if (end == std::string::npos) break;
            pos = end + 1;
            continue;
        }
        const size_t tagEnd = inXml.find('>', pos);
        if (tagEnd == std::string::npos) break;
        std::string tag = inXml.substr(pos + 1, tagEnd - pos - 1);
        pos = tagEnd + 1;
        const bool closing = !tag.empty() && tag.front() == '/';
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        if (closing) tag.erase(0, 1);
        if (selfClosing) tag.pop_back();
        const size_t nameEnd = tag.find_first_of(" \t\r\n");
        const std::string name = tag.substr(0, nameEnd);

        if (name == "dict" || name == "array")
        {
            if (closing)
                --depth;
            else if (!selfClosing)
                ++depth;
            // A container is itself the value of the key before it, so a string that follows the
            // container must not be taken for that key.
            wantedKeyPending = false;
            continue;
        }
        if (closing) continue;
        if (name == "key" && depth == 1)
        {
            if (selfClosing)
            {
                // A self-closing key is a key with empty text, so it matches only an empty
                // request.
                wantedKeyPending = inKey.empty();
                continue;
            }
            const size_t end = inXml.find("</key>", pos);
            if (end == std::string::npos) break;
            wantedKeyPending = decodeEntities(inXml.substr(pos, end - pos)) == inKey;
            // Moves past the closing tag, which is six characters long.
            pos = end + 6;
            continue;
        }
        if (name == "string" && depth == 1 && wantedKeyPending)
        {
            if (selfClosing) return {};
            const size_t end = inXml.find("</string>", pos);
            if (end == std::string::npos) break;
            return decodeEntities(inXml.substr(pos, end - pos));
        }
        // Any other value, such as a number or a boolean, uses up the pending key, so a later
        // string cannot be mistaken for its value.
        if (depth == 1) wantedKeyPending = false;
    }
    return {};
}
