// How often each text of the complaints corpus (tests/data/complaints.tsv: short sentences in
// fifteen languages, each written in its Windows ANSI code page) is decoded right, by language
// and length, with the list of all those code pages; and that a list of one decodes every text
// exactly in that one code page.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TextDecoder.h"

namespace stats {
namespace {

struct Sentence {
  std::string language;
  std::string codePage;
  std::string utf8;
  std::string bytes;  // in codePage
};

// Converts with iconv from one charset to another; throws if a byte does not convert, so that a
// corpus line that its own code page cannot hold is found at once.
std::string Convert(const std::string& text, const std::string& from, const std::string& to) {
  iconv_t handle = iconv_open(to.c_str(), from.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv knows no " + to);
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(handle);
  if (result == static_cast<std::size_t>(-1) || inLeft != 0)
    throw std::runtime_error("\"" + text + "\" does not convert from " + from + " to " + to);
  out.resize(out.size() - outLeft);
  return out;
}

std::size_t Characters(const std::string& utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::vector<Sentence> ReadCorpus() {
  std::ifstream file(COMPLAINTS_CORPUS);
  if (!file) throw std::runtime_error("cannot read " COMPLAINTS_CORPUS);
  std::vector<Sentence> corpus;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Sentence sentence;
    std::getline(fields, sentence.language, '\t');
    std::getline(fields, sentence.codePage, '\t');
    std::getline(fields, sentence.utf8);
    sentence.bytes = Convert(sentence.utf8, "UTF-8", sentence.codePage);
    corpus.push_back(sentence);
  }
  return corpus;
}

const char* LengthBucket(std::size_t characters) {
  return characters < 10 ? "under 10" : characters < 30 ? "10-29" : "30+";
}

const std::vector<std::string> kAllCodePages = {"windows-1252", "windows-1250", "windows-1251",
                                                "windows-1253", "windows-1254", "CP932",
                                                "CP936",        "CP950",        "CP949"};

TEST(CodePageCorpus, DecodesNearlyEveryTextOfTenCharactersOrMoreWithAllCodePages) {
  const std::vector<Sentence> corpus = ReadCorpus();
  ASSERT_GE(corpus.size(), 200u);
  const TextDecoder decoder(kAllCodePages);
  struct Tally {
    int right = 0;
    int all = 0;
  };
  std::map<std::string, std::map<std::string, Tally>> byLanguage;
  Tally longTexts;
  for (const Sentence& sentence : corpus) {
    const std::size_t characters = Characters(sentence.utf8);
    const bool right = decoder.ToUtf8(sentence.bytes) == sentence.utf8;
    for (const std::string& bucket : {std::string(LengthBucket(characters)), std::string("all")}) {
      Tally& tally = byLanguage[sentence.language][bucket];
      tally.right += right;
      ++tally.all;
    }
    if (characters >= 10) {
      longTexts.right += right;
      ++longTexts.all;
    }
    if (!right) {
      std::printf("wrong: %s \"%s\" read as \"%s\"\n", sentence.language.c_str(),
                  sentence.utf8.c_str(), decoder.ToUtf8(sentence.bytes).c_str());
    }
  }
  // The table for docs/server-benchmarks.md: right / texts in each bucket.
  std::printf("| language | under 10 | 10-29 | 30+ | all |\n|---|---|---|---|---|\n");
  for (const auto& [language, buckets] : byLanguage) {
    std::printf("| %s |", language.c_str());
    for (const char* bucket : {"under 10", "10-29", "30+", "all"}) {
      const auto found = buckets.find(bucket);
      if (found == buckets.end()) {
        std::printf(" - |");
      } else {
        std::printf(" %d/%d |", found->second.right, found->second.all);
      }
    }
    std::printf("\n");
  }
  const double accuracy = 100.0 * longTexts.right / longTexts.all;
  std::printf("10 characters or more: %d/%d right, %.1f %%\n", longTexts.right, longTexts.all,
              accuracy);
  EXPECT_GE(accuracy, 97.0);
}

TEST(CodePageCorpus, ListOfOneDecodesEveryTextInThatCodePage) {
  const std::vector<Sentence> corpus = ReadCorpus();
  for (const std::string& codePage : kAllCodePages) {
    const TextDecoder decoder(std::vector<std::string>{codePage});
    for (const Sentence& sentence : corpus) {
      std::string direct;
      try {
        direct = Convert(sentence.bytes, codePage, "UTF-8");
      } catch (const std::runtime_error&) {
        continue;  // bytes this code page does not map: U+FFFD, checked in TextDecoderTest
      }
      SCOPED_TRACE(codePage + ": " + sentence.utf8);
      const DecodedText decoded = decoder.Decode(sentence.bytes);
      EXPECT_EQ(decoded.utf8, direct);
      EXPECT_EQ(decoded.codePage, 0u);
    }
  }
}

}  // namespace
}  // namespace stats
