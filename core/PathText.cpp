/*
 * Path text is computed here without touching the file system, except through getcwd, lstat and
 * readlink. collapse folds runs of slashes, and parent and resolveAgainst fold their input first,
 * so their results share one form. absolute joins the current directory to the path through
 * resolveAgainst.
 */
#include "PathText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Length of the root part of a folded path: "//name/" or "//name", "/", or nothing.
std::string::size_type rootLength(const std::string& text)
{
    // "//srv/a" gives 6 and "//srv" gives 5; "///x" falls through to a root of 1.
    if (text.size() > 2 && text[0] == '/' && text[1] == '/' && text[2] != '/') {
        const std::string::size_type slash = text.find('/', 2);
        return slash == std::string::npos ? text.size() : slash + 1;
    }
    return !text.empty() && text[0] == '/' ? 1 : 0;
}

}

namespace PathText {

std::string collapse(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::string::size_type i = 0;
    if (text.size() > 2 && text[0] == '/' && text[1] == '/' && text[2] != '/') {
        out = "//";
        i = 2;
    }
    for (; i < text.size(); ++i) {
        // A slash is dropped whenever the output already ends in one, so "a//b///c" becomes
        // "a/b/c"; a kept leading pair is already in the output.
        if (text[i] == '/' && !out.empty() && out.back() == '/') {
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string parent(const std::string& text)
{
    const std::string path = collapse(text);
    const std::string::size_type root = rootLength(path);
    if (path.size() <= root) {
        return path;
    }
    // Folding leaves at most one trailing slash, so dropping it gives the folder itself: "dir/"
    // gives "dir".
    if (path.back() == '/') {
        return path.substr(0, path.size() - 1);
    }
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    // "/x" has its slash inside the root and gives "/"; "//srv/x" gives "//srv/".
    if (slash < root) {
        return path.substr(0, root);
    }
    return path.substr(0, slash);
}

std::string extension(const std::string& text)
{
    const std::string::size_type slash = text.rfind('/');
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (name == "." || name == "..") {
        return std::string();
    }
    const std::string::size_type dot = name.rfind('.');
    // ".profile" gives none, "a.tar.gz" gives ".gz".
    if (dot == std::string::npos || dot == 0) {
        return std::string();
    }
    return name.substr(dot);
}

std::string absolute(const std::string& text)
{
    std::vector<char> buffer(4096);
    // Only ERANGE, a buffer too short for the name, is retried, with the buffer doubled from 4096.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            throw std::filesystem::filesystem_error("cannot read the current directory", text,
                std::error_code(errno, std::generic_category()));
        }
        buffer.resize(buffer.size() * 2);
    }
    return resolveAgainst(buffer.data(), text);
}

std::string resolveAgainst(const std::string& base, const std::string& text)
{
    const std::string path = collapse(text);
    // Base "/opt" and text "x" give "/opt/x"; an empty base leaves relative text relative.
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    const std::string root = collapse(base);
    if (root.empty()) {
        return path;
    }
    if (root.back() == '/') {
        return root + path;
    }
    return root + "/" + path;
}

bool entryExists(const std::string& text)
{
    struct stat info;
    if (lstat(text.c_str(), &info) == 0) {
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    throw std::filesystem::filesystem_error("cannot examine path", text,
        std::error_code(errno, std::generic_category()));
}

std::string runningExecutable()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            throw "Could not read the executable's path from /proc/self/exe: " + std::string(std::strerror(errno));
        }
        // readlink neither terminates its result nor reports truncation, so a result that fills
        // the buffer may be cut short and is read again into a doubled buffer.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}
