/*
 * Chooses the text form of a block by trial: the readable form is tried first, then the explicit
 * one, and a form is accepted only if assembling it gives the same bytes.
 */
#include "tools/kalprog/ProgramDump.h"

#include "tools/kalprog/ExplicitSource.h"
#include "tools/kalprog/ReadablePrinter.h"
#include "tools/kalprog/SourceAssembler.h"

namespace {

bool Reassembles(const std::string& text, const std::vector<uint8_t>& block) {
  ProgramImage image;
  std::string error;
  return AssembleSource(text, "dump", false, image, error) && WriteProgramBlock(image) == block;
}

}  // namespace

bool DumpProgramBlock(const std::vector<uint8_t>& block, std::string& text, std::string& error) {
  ProgramImage image;
  if (!ReadProgramBlock(block, image, error)) return false;
  std::string readable;
  // A printer may therefore leave out details it cannot express; the comparison rejects such a
  // text.
  if (PrintReadable(image, readable) && Reassembles(readable, block)) {
    text = readable;
    return true;
  }
  std::string explicitText = PrintExplicit(image);
  if (Reassembles(explicitText, block)) {
    text = explicitText;
    return true;
  }
  error = "the block's text form does not assemble back to the same bytes";
  return false;
}
