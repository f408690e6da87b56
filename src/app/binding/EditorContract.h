#pragma once
// Names the settings store reads through the meta-object of editors it cannot
// include (later libraries). The editors declare them in their Q_PROPERTY and
// Q_INVOKABLE lines, which moc needs as plain words; tests/dyno/tst_editorcontract.cpp
// fails when an editor no longer offers one of them.
//
// Settings keys are not taken from here: a key is part of the file format and
// must not change when a property is renamed.

namespace EditorContract {

// Point-vector editor (AbstractPointVectorEditor): the user property is the point
// list, `getAxis(int)` hands out axis 0 (the value, y) and 1 (the argument, x),
// and a setup change of an axis is announced by `signal_setupChanged()`.
inline constexpr char pointListType[] = "QList<QPointF>";
inline constexpr char getAxis[] = "getAxis";
inline constexpr char getAxisSignature[] = "getAxis(int)";
inline constexpr char setupChangedSignal[] = "signal_setupChanged()";

// Properties of an axis object (AbstractPointVectorEditorAxis).
inline constexpr char unitName[] = "unitName";     // QString, a unit of the axis' quantity
inline constexpr char decimals[] = "decimals";     // int
inline constexpr char channelKey[] = "channelKey"; // QString; writing it binds that live channel

// Loss-model editor (AbstractLossModelEditor): the user property is the coefficient list.
inline constexpr char lossModelType[] = "QList<double>";

// SpinBoxWithUnit's configuration, announced by its signal_configurationChanged().
inline constexpr char stepType[] = "stepType";   // int; the setter that takes bins is not public
inline constexpr char stepValue[] = "stepValue"; // double
inline constexpr char stepBins[] = "stepBins";   // QList<double>
inline constexpr char fontSize[] = "fontSize";   // int

// A bound dialog announces its closing with this signal.
inline constexpr char windowClosedSignal[] = "signal_windowClosed()";

} // namespace EditorContract
