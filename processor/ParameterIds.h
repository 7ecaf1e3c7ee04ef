#pragma once

// The string IDs of the eleven parameters. Hosts derive their parameter identifiers from them and
// saved projects and automation refer to them, so they never change.
namespace ParameterIds
{
inline constexpr const char* reduction = "reduction";
inline constexpr const char* freq = "freq";
inline constexpr const char* wet = "wet";
inline constexpr const char* split = "split";
inline constexpr const char* listenMode = "listenMode";
inline constexpr const char* listenType = "listenType";
inline constexpr const char* response = "response";
inline constexpr const char* speed = "speed";
inline constexpr const char* hq = "hq";
inline constexpr const char* os = "os";
inline constexpr const char* bypass = "bypass";
} // namespace ParameterIds
