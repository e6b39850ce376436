// The consumer's own font/font.h: a folder name Tocklet also uses.
#pragma once

#define CONSUMER_NAME "consumer"

namespace consumer {
inline int Answer() {
    return 42;
}
}  // namespace consumer
