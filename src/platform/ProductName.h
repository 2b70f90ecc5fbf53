#pragma once

namespace ledra::product
{

/** What the program calls itself: the window's title and the application's name. */
inline constexpr const char* title = "Ledra: Launchpad Mini MK3";

/** The name of the data folder and of the files in it (the log, the two
    settings files). Musicians' files live there, so it stays as it is
    whatever else the program is called. */
inline constexpr const char* fileStem = "Ledra Launchpad Mini MK3";

} // namespace ledra::product
