#include "coverage.h"

#include <algorithm>
#include <limits>

namespace zda::dump {

namespace {

using Claim = CoverageBuilder::Claim;

struct Event {
  std::uint64_t position;
  std::uint32_t claim;  // a block holds far fewer claims: each takes a dozen bytes or more
  bool starts;
};

// Appends [begin, end) to ranges, merging it with the last range when they touch.
void AddRange(std::vector<ByteRange>& ranges, std::uint64_t begin, std::uint64_t end) {
  if (begin >= end) return;
  if (!ranges.empty() && ranges.back().offset + ranges.back().size == begin) {
    ranges.back().size += end - begin;
    return;
  }
  ranges.push_back({begin, end - begin});
}

// Walks the claims' starts and ends in file order, keeping the set of claims that cover the
// current position. Every step costs at most the claims it starts or ends, so a block with
// thousands of claims on the same bytes does not take quadratic time.
class Sweep {
 public:
  Sweep(const std::vector<Claim>& claims, std::uint64_t fileSize)
      : claims_(claims),
        fileSize_(fileSize),
        slotOf_(claims.size()),
        overlapOf_(claims.size(), NONE) {}

  Coverage Run() {
    std::vector<Event> events;
    events.reserve(claims_.size() * 2);
    for (std::size_t i = 0; i < claims_.size(); ++i) {
      const auto claim = static_cast<std::uint32_t>(i);
      events.push_back({claims_[i].begin, claim, true});
      events.push_back({claims_[i].end, claim, false});
    }
    // Claims are half-open: at one position the ends come before the starts. Events of the same
    // place and kind stay in claim order, as they were made. A merge sort keeps its pace on the
    // thousands of equal places that a directory of entries pointing at one field makes.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      if (a.position != b.position) return a.position < b.position;
      return !a.starts && b.starts;
    });
    std::uint64_t position = 0;
    for (std::size_t i = 0; i < events.size();) {
      Segment(position, events[i].position);
      position = events[i].position;
      for (; i < events.size() && events[i].position == position; ++i) Apply(events[i]);
    }
    Segment(position, std::max(position, fileSize_));
    return std::move(out_);
  }

 private:
  static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

  void Apply(const Event& event) {
    if (event.starts) {
      slotOf_[event.claim] = active_.size();
      active_.push_back(event.claim);
      started_.push_back(event.claim);
      return;
    }
    const std::size_t slot = slotOf_[event.claim];
    active_[slot] = active_.back();
    slotOf_[active_[slot]] = slot;
    active_.pop_back();
  }

  // [begin, end) has the claims of active_ throughout.
  void Segment(std::uint64_t begin, std::uint64_t end) {
    if (begin < end) {
      const std::uint64_t inFileEnd = std::min(end, fileSize_);
      if (begin < inFileEnd && active_.empty()) AddRange(out_.uncovered, begin, inFileEnd);
      if (begin < inFileEnd && active_.size() >= 2) AddOverlap(begin, inFileEnd);
      if (!active_.empty()) AddRange(out_.beyondEnd, std::max(begin, fileSize_), end);
    }
    started_.clear();
  }

  void AddOverlap(std::uint64_t begin, std::uint64_t end) {
    std::vector<Overlap>& overlaps = out_.overlapping;
    if (!overlaps.empty() && overlaps.back().range.offset + overlaps.back().range.size == begin) {
      // The claims of the segment before are already named; only the ones that start here join.
      overlaps.back().range.size += end - begin;
      for (const std::size_t claim : started_) Join(claim);
      return;
    }
    overlaps.push_back({{begin, end - begin}, {}});
    std::vector<std::size_t> claims = active_;  // at most one more than the claims started here
    std::sort(claims.begin(), claims.end(), [&](std::size_t a, std::size_t b) {
      if (claims_[a].begin != claims_[b].begin) return claims_[a].begin < claims_[b].begin;
      return a < b;
    });
    for (const std::size_t claim : claims) Join(claim);
  }

  // Names a claim among the claimants of the current overlap, once.
  void Join(std::size_t claim) {
    const std::size_t current = out_.overlapping.size() - 1;
    if (overlapOf_[claim] == current) return;
    overlapOf_[claim] = current;
    const Claim& claimed = claims_[claim];
    out_.overlapping.back().claimants.push_back(
        {std::string(claimed.name), claimed.begin, claimed.size});
  }

  const std::vector<Claim>& claims_;
  const std::uint64_t fileSize_;
  std::vector<std::size_t> active_;     // the claims covering the current position, in no order
  std::vector<std::size_t> slotOf_;     // each active claim's place in active_
  std::vector<std::size_t> started_;    // the claims that started at the current position
  std::vector<std::size_t> overlapOf_;  // the last overlap each claim was named in
  Coverage out_;
};

}  // namespace

void CoverageBuilder::Add(const Item& item, std::string_view name) {
  if (item.levelMark || item.level != LEVEL_FIELD || !item.offset || !item.size) return;
  if (*item.size == 0) return;
  const std::uint64_t begin = *item.offset;
  const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - begin;
  const std::uint64_t end =
      *item.size <= room ? begin + *item.size : std::numeric_limits<std::uint64_t>::max();
  claims_.push_back({begin, end, *item.size, name});
}

Coverage CoverageBuilder::Compute(std::uint64_t fileSize) const {
  return Sweep(claims_, fileSize).Run();
}

Coverage ComputeCoverage(const std::vector<Item>& items, std::uint64_t fileSize) {
  CoverageBuilder claims;
  VisitItems(items, [&](const Item& item, int) { claims.Add(item, item.name); });
  return claims.Compute(fileSize);
}

}  // namespace zda::dump
