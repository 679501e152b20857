/*
 * Words a failure as its number and place, and adds an explanation for four known places; another
 * place gets the bare text.
 */
#include "queries/failure_text.h"

#include "base/places.h"

namespace reports {

std::string failure_text(const con::Failure& f) {
  std::string text = "ERROR # " + std::to_string(f.number) + " AT LINE " + std::to_string(f.place);
  if (f.place == kPlaceReadStation) text += " (not a station file in the program's layout)";
  if (f.place == kPlaceBatchStation) text += " (the file cannot be read)";
  if (f.place == kPlaceBatchOutput) text += " (the file cannot be written)";
  if (f.place == kPlaceBatchPrint) text += " (the report's printed output cannot be kept: a full disk or the file size limit)";
  return text;
}

}  // namespace reports
