/*
 * Reads file resource values and follows alias files to their originals, printing failures as it
 * goes. The key reads pass through one function that returns values and error together, with a
 * printing wrapper on top. Alias lookups first test whether the URL is an alias at all, then share
 * one resolver that differs only in the last line of its message.
 */
#include "Kq/Classes/KqURL.h"

#include "foundation/StandardOutput.h"

namespace kq {

namespace {

// Resolves the alias, printing the resolve-failure text (with `trailer` on a line of its own when it is
// given) when that fails.
std::shared_ptr<foundation::NSURL> resolvedAlias(const foundation::NSURL& url, const char* trailer) {
    // A URL whose values cannot be read also stops here, so only the line from isAlias() is
    // printed and no resolve failure.
    if (!isAlias(url)) return nullptr;
    std::shared_ptr<foundation::NSError> error;
    if (auto original = foundation::NSURL::URLByResolvingAliasFileAtURL(url, 0, &error)) return original;
    // The parts stand on separate lines, with "nil" in place of the description when the call gave
    // no error object.
    std::string text = "Couldn't resolve alias: \n" + url.absoluteString() + " \nError: \n" +
                       (error ? error->description() : std::string("nil"));
    if (trailer) text += std::string("\n") + trailer;
    foundation::StandardOutput::writeLine(text);
    return nullptr;
}

}  // namespace

ResourceValuesAndError resourceValuesAndError(const foundation::NSURL& url,
                                              const std::set<std::string>& forKeys) {
    ResourceValuesAndError result;
    result.values = foundation::URLResourceValues::read(url, forKeys, &result.error);
    // Callers may thus judge by either member, even if the read left an error beside its values.
    if (result.values) result.error = nullptr;
    return result;
}

std::optional<foundation::URLResourceValues> resourceValuesHandled(const foundation::NSURL& url,
                                                                   const std::set<std::string>& forKeys) {
    auto [values, error] = resourceValuesAndError(url, forKeys);
    if (!values) {
        foundation::StandardOutput::writeLine("\u274C\U0001F511 Error retrieving keys " +
                                              (error ? error->localizedDescription() : std::string()));
    }
    return values;
}

std::optional<bool> isDirectory(const foundation::NSURL& url) {
    auto values = resourceValuesHandled(url, {foundation::NSURLIsDirectoryKey});
    // None has two causes: the read failed, or it succeeded without a directory flag. Only the
    // first prints a line.
    return values ? values->isDirectory : std::nullopt;
}

bool isAlias(const foundation::NSURL& url) {
    // Read directly rather than through resourceValuesHandled(), so that a failure prints one line
    // and not two.
    auto values = foundation::URLResourceValues::read(url, {foundation::NSURLIsAliasFileKey}, nullptr);
    if (!values) {
        foundation::StandardOutput::writeLine("\u274C Error validating alias");
        return false;
    }
    // A missing flag counts as no alias.
    return values->isAliasFile.value_or(false);
}

std::shared_ptr<foundation::NSURL> aliasOriginal(const foundation::NSURL& url) {
    return resolvedAlias(url, "aliasOriginal");
}

std::optional<std::string> aliasOriginalPath(const foundation::NSURL& url) {
    // The null trailer ends a failure message after the error text, whereas aliasOriginal() adds
    // its own name.
    if (auto original = resolvedAlias(url, nullptr)) return original->path();
    return std::nullopt;
}

std::optional<std::string> resolveFinderAlias(const foundation::NSURL& url) {
    return aliasOriginalPath(url);
}

}  // namespace kq
