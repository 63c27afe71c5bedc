/*
 * Writes comparison requests and the patch previews inside them to JSON, reads them back and
 * hashes both. Each toJson() has a matching fromJson() that relies on the same keys, so a field
 * has to be added to both, or it is lost on the way. Reading goes through small typed readers, and
 * a number of the wrong kind ends it with a DecodingError. The hashes at the end work on the
 * values in memory and have no part in the JSON.
 */
#include "app/requests/comparison_request.h"

#include "app/requests/request_fields.h"
#include "core/base/decoding_error.h"
#include "core/base/hash_combine.h"
#include "core/base/json_fields.h"
#include "core/base/unicode.h"

namespace brindleaf {

using JsonFields::Json;
using namespace RequestFields;

namespace {

// The test looks at the kind of number stored, not just at its value: -1, 1.5 and "1" are all
// refused. The error names the key, so a bad field can be found.
std::optional<std::uint64_t> readUnsigned(const Json& object, std::string_view key) {
    return JsonFields::read<std::uint64_t>(object, key, [](const Json& value, std::string_view name) {
        if (!value.is_number_unsigned()) throw DecodingError(std::string(name) + " is not a whole number");
        return value.get<std::uint64_t>();
    });
}

// Whole numbers, so that no nanosecond or file number is rounded.
Json snapshotJson(const FileSnapshot& snapshot) {
    Json json = Json::object();
    // The date is written as a bare count in its own unit, and snapshotFromJson() takes that count
    // as nanoseconds. The two agree only as long as the date type counts in nanoseconds.
    if (snapshot.modificationDate) json["modificationDate"] = snapshot.modificationDate->time_since_epoch().count();
    json["size"] = snapshot.size;
    if (snapshot.fileNumber) json["fileNumber"] = *snapshot.fileNumber;
    if (snapshot.changeDate) json["changeDate"] = snapshot.changeDate->time_since_epoch().count();
    return json;
}

FileSnapshot snapshotFromJson(const Json& json) {
    const Json& fields = JsonFields::object(json, "baseSnapshot");
    FileSnapshot snapshot;
    auto readDate = [&](std::string_view key) {
        return JsonFields::read<FileSnapshot::Date>(fields, key, [](const Json& value, std::string_view name) {
            // Signed numbers are allowed here, unlike for the size, because a date before the
            // clock's epoch has a negative count.
            if (!value.is_number_integer()) throw DecodingError(std::string(name) + " is not a whole number");
            return FileSnapshot::Date(std::chrono::nanoseconds(value.get<std::int64_t>()));
        });
    };
    snapshot.modificationDate = readDate("modificationDate");
    // snapshotJson() writes a size in each case; JSON without one is read as 0 and not refused.
    snapshot.size = readUnsigned(fields, "size").value_or(0);
    snapshot.fileNumber = readUnsigned(fields, "fileNumber");
    snapshot.changeDate = readDate("changeDate");
    return snapshot;
}

}  // namespace

Json PatchPreview::toJson() const {
    Json json = Json::object();
    JsonFields::putUrl(json, "file", file);
    // The text is UTF-16 in memory and UTF-8 in JSON, and fromJson() turns it back. An empty text
    // is still written, since only an absent one is skipped, so the two stay apart.
    if (patchedText) json["patchedText"] = unicode::toUtf8(*patchedText);
    if (baseSnapshot) json["baseSnapshot"] = snapshotJson(*baseSnapshot);
    return json;
}

PatchPreview PatchPreview::fromJson(const Json& json) {
    const Json& fields = JsonFields::object(json, "patch preview");
    PatchPreview preview;
    preview.file = readUrl(fields, "file");
    if (std::optional<std::string> text = readString(fields, "patchedText"))
        preview.patchedText = unicode::toUtf16(*text);
    preview.baseSnapshot = JsonFields::read<FileSnapshot>(
        fields, "baseSnapshot", [](const Json& value, std::string_view) { return snapshotFromJson(value); });
    return preview;
}

ComparisonRequest ComparisonRequest::gitHead(const Path& file) {
    // Fields not named here keep their defaults, so a new field needs a default that suits a
    // comparison with HEAD.
    return ComparisonRequest{.gitFile = file, .gitRevision = "HEAD"};
}

Json ComparisonRequest::toJson() const {
    // The id is written with the rest and read back by readId(), so a request keeps its identity
    // through JSON.
    Json json = withId(id);
    JsonFields::putUrl(json, "left", left);
    JsonFields::putUrl(json, "right", right);
    json["isTextComparison"] = isTextComparison;
    JsonFields::putUrl(json, "gitFile", gitFile);
    JsonFields::putString(json, "gitRevisionPath", gitRevisionPath);
    json["gitRevision"] = gitRevision;
    JsonFields::putString(json, "gitRightRevision", gitRightRevision);
    JsonFields::putString(json, "gitRightRevisionPath", gitRightRevisionPath);
    if (patchPreview) json["patchPreview"] = patchPreview->toJson();
    if (options) json["options"] = Json(options->toJson());
    if (folderSession) json["folderSession"] = folderSession->text();
    JsonFields::putString(json, "folderPath", folderPath);
    return json;
}

ComparisonRequest ComparisonRequest::fromJson(const Json& json) {
    using namespace JsonFields;
    const Json& fields = object(json, "comparison request");
    ComparisonRequest request;
    request.id = readId(fields);
    request.left = readUrl(fields, "left");
    request.right = readUrl(fields, "right");
    // This field and gitRevision are looked up with required(), which matches toJson(): it writes
    // both without a condition.
    request.isTextComparison = boolean(required(fields, "isTextComparison"), "isTextComparison");
    request.gitFile = readUrl(fields, "gitFile");
    request.gitRevisionPath = readString(fields, "gitRevisionPath");
    request.gitRevision = string(required(fields, "gitRevision"), "gitRevision");
    request.gitRightRevision = readString(fields, "gitRightRevision");
    request.gitRightRevisionPath = readString(fields, "gitRightRevisionPath");
    request.patchPreview = read<PatchPreview>(
        fields, "patchPreview", [](const Json& value, std::string_view) { return PatchPreview::fromJson(value); });
    request.options = read<DiffOptions>(fields, "options", [](const Json& value, std::string_view) {
        // Called only for its check of the value; the result isn't used. The value is then
        // converted to the plain nlohmann type for DiffOptions.
        object(value, "options");
        return DiffOptions::fromJson(nlohmann::json(value));
    });
    // uuid already takes a value and its key, as read() expects, so it needs no lambda around it.
    request.folderSession = read<Uuid>(fields, "folderSession", uuid);
    request.folderPath = readString(fields, "folderPath");
    return request;
}

}  // namespace brindleaf

using brindleaf::hashCombine;

// The snapshot is left out of the hash. Previews that differ only there share a hash, which costs
// a collision but keeps the rule that equal values have equal hashes.
std::size_t std::hash<brindleaf::PatchPreview>::operator()(const brindleaf::PatchPreview& preview) const noexcept {
    std::size_t seed = 0;
    hashCombine(seed, preview.file);
    hashCombine(seed, preview.patchedText);
    return seed;
}

// Folds the fields one by one into a single seed. A field may be added here only if it also counts
// for equality; otherwise two equal requests could get different hashes and a hash table would
// miss one of them.
std::size_t std::hash<brindleaf::ComparisonRequest>::operator()(
    const brindleaf::ComparisonRequest& request) const noexcept {
    std::size_t seed = 0;
    hashCombine(seed, request.id);
    hashCombine(seed, request.left);
    hashCombine(seed, request.right);
    hashCombine(seed, request.isTextComparison);
    hashCombine(seed, request.gitFile);
    hashCombine(seed, request.gitRevisionPath);
    hashCombine(seed, request.gitRevision);
    hashCombine(seed, request.gitRightRevision);
    hashCombine(seed, request.gitRightRevisionPath);
    hashCombine(seed, request.patchPreview);
    hashCombine(seed, request.options);
    hashCombine(seed, request.folderSession);
    hashCombine(seed, request.folderPath);
    return seed;
}
