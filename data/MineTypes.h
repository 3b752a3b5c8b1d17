#pragma once
// Mine types: the codes of `MineTypeID` (a model's sections, areas, mining methods; the key of
// the mine-type table ProjectPrefs). A model has one section per mining unit: one for most
// types, two for a longwall model (Longwall, then LongwallDevelopment) and three for a
// truck-shovel-and-dragline model (TSDragline, then TSDraglineSecond and TSDraglineThird).
// Stored as plain integers, so the codes convert to int.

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

}  // namespace quarnel::MineType
