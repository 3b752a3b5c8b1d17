// Creates an empty database of one kind ("project" for the template, "catalogue") from the
// built-in schema: quarnel_mkdb <kind> <folder>
#include <QCoreApplication>
#include <cstdio>

#include "data/Schema.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quarnel_mkdb project|catalogue <folder>\n");
    return 2;
  }
  try {
    quarnel::Schema::builtIn().createDatabase(QString::fromLocal8Bit(argv[1]),
                                              QString::fromLocal8Bit(argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnel_mkdb: %s\n", e.what());
    return 1;
  }
  return 0;
}
