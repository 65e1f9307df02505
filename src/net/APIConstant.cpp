/*
 * Joins baseUrl and the path as they stand, inserting no slash.
 */
#include "net/APIConstant.h"

std::string APIConstant::Url(const char* path) {
    return baseUrl + path;
}
