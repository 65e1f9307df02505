#pragma once
// Reading JSON "way 2", fields by name, used only for the answer queue StoreData.json: a missing
// key leaves its field at the record's default, an unknown key is ignored, and a value of the
// wrong kind also leaves the default. Only text that is not a JSON object at all is a ReadError.
#include <memory>
#include <string_view>

#include "core/PostScore.h"

namespace QuizCore {

class StoreDataReader {
  public:
    StoreDataReader() = delete;

    static std::shared_ptr<PostScore> ReadPostScore(std::string_view text);
};

}  // namespace QuizCore
