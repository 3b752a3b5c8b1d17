#pragma once
// Mine types: the codes of `MineTypeID` (a model's sections, areas, mining methods; the key of
// the mine-type table ProjectPrefs). A model has one section per mining unit: one for most
// types, two for a longwall model (Longwall, then LongwallDevelopment) and three for a
// truck-shovel-and-dragline model (TSDragline, then TSDraglineSecond and TSDraglineThird).
// Stored as plain integers, so the codes convert to int. The sets below are the questions the
// engines, rules and windows ask of a type; each is answered here only.

#include <cstddef>
#include <initializer_list>

namespace quarnel::MineType {

enum : int {
  NotChosen = 0,  // a section whose method has not been chosen yet
  ContourStrip = 1,
  Dragline = 2,
  MountainTop = 3,
  TruckShovel = 4,
  ContinuousMiner = 5,
  Longwall = 6,
  Auger = 7,
  LongwallDevelopment = 8,
  TSDragline = 9,
  TSDraglineSecond = 10,
  Highwall = 11,
  TSDraglineThird = 12,
};

// A set of type codes. Any int may be asked about; a code outside 0..31 is in no set.
class Set {
 public:
  constexpr Set() = default;
  constexpr Set(std::initializer_list<int> types) {
    for (const int t : types) bits_ |= 1u << t;
  }
  template <std::size_t N>
  constexpr explicit Set(const int (&types)[N]) {
    for (const int t : types) bits_ |= 1u << t;
  }
  // Every code from..to.
  static constexpr Set range(int from, int to) {
    Set s;
    for (int t = from; t <= to; ++t) s.bits_ |= 1u << t;
    return s;
  }
  constexpr bool contains(int type) const {
    return type >= 0 && type < 32 && ((bits_ >> type) & 1u) != 0;
  }
  constexpr Set operator|(Set other) const { return fromBits(bits_ | other.bits_); }
  constexpr Set operator-(Set other) const { return fromBits(bits_ & ~other.bits_); }
  // Calls f with each code of the set, in ascending order.
  template <class F>
  constexpr void forEach(F f) const {
    for (int t = 0; t < 32; ++t)
      if (contains(t)) f(t);
  }

 private:
  static constexpr Set fromBits(unsigned bits) {
    Set s;
    s.bits_ = bits;
    return s;
  }
  unsigned bits_ = 0;
};

// Mined underground or from the surface (royalties, reclamation fees, black-lung rates).
inline constexpr Set Underground{ContinuousMiner, Longwall, LongwallDevelopment};
inline constexpr Set Surface = Set::range(ContourStrip, TSDraglineThird) - Underground;

// The truck-and-shovel family: overburden moved by spreads of its own, the stripping ratio
// derived from them, explosives priced on the overburden.
inline constexpr Set Overburden{TruckShovel, TSDragline, TSDraglineSecond, TSDraglineThird};

// The sections whose posted assumptions make the data module work out the model's stripping
// ratio again from the spreads.
inline constexpr Set StripRatioRule{TruckShovel, TSDragline, TSDraglineSecond};

// The sections of the two models of several sections, first section first.
inline constexpr int LongwallSections[] = {Longwall, LongwallDevelopment};
inline constexpr int TSDraglineSections[] = {TSDragline, TSDraglineSecond, TSDraglineThird};
// Sections of a longwall model, of a truck-shovel-and-dragline model, of either.
inline constexpr Set LongwallLayout(LongwallSections);
inline constexpr Set TSDraglineLayout(TSDraglineSections);
inline constexpr Set MultiSection = LongwallLayout | TSDraglineLayout;
// The sections after the first of a model of several.
inline constexpr Set Secondary = MultiSection - Set{Longwall, TSDragline};
// The first section of a model of any method: the type a model is made with.
inline constexpr Set FirstSection = Set::range(ContourStrip, TSDraglineThird) - Secondary;

// The methods whose raw tons are the coal spreads' output over the stored stripping ratio.
inline constexpr Set TonsOverStripRatio{ContourStrip, Dragline, MountainTop};

// The type of the first section of the model a section of this type belongs to.
constexpr int firstSectionOf(int type) {
  if (LongwallLayout.contains(type)) return Longwall;
  if (TSDraglineLayout.contains(type)) return TSDragline;
  return type;
}

}  // namespace quarnel::MineType
