(Exported by a CAM workbench)
(Post Processor: generic)
(Begin preamble)
G17 G54 G40 G49 G80 G90
G21
(Begin operation: Drilling)
(Path: Drilling)
G0 Z15.000
G90
G98
G0 X20.000 Y20.000
G0 Z5.000
G83 X20.000 Y20.000 Z-6.000 F120.000 Q2.000 R3.000
G83 X40.000 Y20.000 Z-6.000 F120.000 Q2.000 R3.000
G80
G0 Z15.000
(finish operation: Drilling)
(Begin postamble)
M05
G17 G54 G90 G80 G40
M2
