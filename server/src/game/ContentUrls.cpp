/*
 * Builds content addresses by joining the stored base, a fixed folder and the caller's slug or
 * file name.
 */
#include "game/ContentUrls.h"

ContentUrls::ContentUrls(std::string publicBase) : base_(std::move(publicBase)) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

std::string ContentUrls::Archive(std::string_view slug) const {
    return Join({"/content/packs/", slug, ".zip"});
}

std::string ContentUrls::PackImage(std::string_view slug) const {
    return Join({"/content/package_images/", slug, ".jpg"});
}

std::string ContentUrls::Thumbnail(std::string_view slug) const {
    return Join({"/content/thumbnails/", slug, ".jpg"});
}

// The image name must carry its own extension, as none is appended.
std::string ContentUrls::QuestionImage(std::string_view slug, std::string_view imageName) const {
    return Join({"/content/images/", slug, "/", imageName});
}

std::string ContentUrls::QuizImage(std::string_view imageName) const {
    return Join({"/content/qotd/", imageName});
}

// Parts are appended unchanged, without separators or escaping.
std::string ContentUrls::Join(std::initializer_list<std::string_view> parts) const {
    std::string url = base_;
    for (auto part : parts) url += part;
    return url;
}
