#pragma once

#include <string>
#include <string_view>

// The public addresses the game is given for archives and pictures, all under <public>/content/.
class ContentUrls {
  public:
    explicit ContentUrls(std::string publicBase);

    const std::string& Base() const { return base_; }
    std::string Archive(std::string_view slug) const;
    std::string PackImage(std::string_view slug) const;
    std::string Thumbnail(std::string_view slug) const;
    std::string QuestionImage(std::string_view slug, std::string_view imageName) const;
    std::string QuizImage(std::string_view imageName) const;

  private:
    std::string Join(std::initializer_list<std::string_view> parts) const;

    std::string base_;
};
