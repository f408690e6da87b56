<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>ACMTabWidget</name>
    <message>
        <source>Unprotect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protect</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccessControlWidget</name>
    <message>
        <source>Status: Disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status: Locked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status: Enabled, unlocked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter new password to protect settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter new password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exceeded number of password tries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid PIN</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BinsEditorHook</name>
    <message>
        <source>Error converting line to number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only finite numbers can be used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bins must be monotonically rising</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bins Editor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bins, one per line</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BrandingImagePreview</name>
    <message>
        <source>%1: cannot load %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select branding image</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChannelSetupDescriptor</name>
    <message>
        <source>Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Labels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decimals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autorange min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autorange max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto min span</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning high</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alarm low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alarm high</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alarm delay [s]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alarm/war. gate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter [s]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sampling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time offset [s]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comment</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChannelSetupModel</name>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import from server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save channels preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load channels preset</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DoubleSpinBoxWithCleanStep</name>
    <message>
        <source>Set up step bins</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DoubleSpinBoxWithDisable</name>
    <message>
        <source>Enable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disable</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FilePasswordStore</name>
    <message>
        <source>Cannot write the password file %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GamepadEvent</name>
    <message>
        <source>Button </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Axis </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GamepadWidget</name>
    <message>
        <source>Click to set new gamepad event.
Press Escape or click again to cancel.
Press Backspace to clear event.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IconButton</name>
    <message>
        <source>Select icon with double click</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MemoryWidget</name>
    <message>
        <source>Memory usage:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MySettings</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This software version uses new absorber control architecture.
If you are using absorption dyno, please revise your settings
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This software version uses new settings format for combo boxes.
Check your dyno settings and restart software.
Don&apos;t run older software again with your current settings.ini file.
Your old settings file has been backed up.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hardcoded OBD channels were replaced with more generalized Vehicle Parameter channels.
Vehicle Parameter channels can be overridden from sources like CAN bus, Serial input or OBD channel.
If you had functions using the OBD channels, these should now use a Vehicle Parameter or OBD channel directly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tire to roller inertia transfer calculation corrected in Drivetrain Inertia Calculator.
You may need to recalibrate your rollers inertia in &apos;SETTINGS / Frequency Input / Connected inertia&apos;.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tire to roller inertia transfer calculation improved
in Drivetrain Inertia Calculator.
Your settings were automatically adjusted.
Don&apos;t make measurements with older software version and your adjusted settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The function file %1 could not be read (%2, line %3).
The functions of the dyno model were not added to it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no &quot;functions&quot; element</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot back up %1 to %2; the function file was not changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk space is running low.
Free some space or install a bigger storage.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write the settings file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inertia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>manual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>steady</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ramp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>acc.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>road</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sequence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MOI calib.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>custom acc.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>custom torque</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Road speed mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Engine speed mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top speed to local minimum backward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top speed to local minimum forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whole run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fraction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Torque</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot remove a stored password from the settings backup %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password of %1 cannot be moved to the secure storage.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read and no copy of it could be made. Default settings are used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings file %1 cannot be read. It was copied to %2; default settings are used.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PasswordDialog</name>
    <message>
        <source>Show password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PathSaver</name>
    <message>
        <source>Run files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XML files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANX files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DBC files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trace files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BIN files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive cycles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TXT files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot print to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save image %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShortcutWidget</name>
    <message>
        <source>Click to set new shortcut.
Press Escape or click again to cancel.
Press Backspace to clear shortcut.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press new shortcut sequence. Esc to cancel. Backspace to clear.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SpinBoxWithUnit</name>
    <message>
        <source>Unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter value in another unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adaptive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set custom step </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set step bins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set value in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set custom step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom step</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tools</name>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>power</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>torque</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pressure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>timing angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>voltage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>frequency</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fraction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rotational speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rotational acceleration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>acceleration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>current</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>area</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>energy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>force</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>air fuel ratio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>volume flow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mass</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mass flow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inertia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>relative humidity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>resistance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>density</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bitfield ⑩</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>enumerated Ⓔ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>logic ●</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>clock time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>frequency rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sound pressure level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>integer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
