% A band: a sung tune on a track named "Vocal Melody", a guitar strumming
% chords on every eighth, a bass and drums, as pop files are made.
\version "2.22.0"
vocal = \relative c'' {
  \tempo 4 = 112
  r2 r8 e d c | d4 e8 g~ g2 | r8 e d c d4 c8 a~ | a2 r2 |
  r8 c c d e4 g | a8 g e d~ d2 | r8 e d c d4 e8 c~ | c1 |
  r8 g' g a g4 e | d8 e g a~ a2 | r8 g e d c4 d8 e~ | e2 r |
  r8 a, c d e4 d8 c | d4 e8 d~ d2 | r8 e d c d4 c | c1 |
}
strum = \relative c' {
  \repeat unfold 4 {
    <c e g c>8 <c e g c> <c e g c> <c e g c> <c e g c> <c e g c> <c e g c> <c e g c> |
    <a c e a>8 <a c e a> <a c e a> <a c e a> <a c e a> <a c e a> <a c e a> <a c e a> |
    <f a c f>8 <f a c f> <f a c f> <f a c f> <g b d g> <g b d g> <g b d g> <g b d g> |
    <c e g c>8 <c e g c> <c e g c> <c e g c> <g b d g> <g b d g> <g b d g> <g b d g> |
  }
}
bass = \relative c, {
  \clef bass
  \repeat unfold 4 { c4 c8 g' c,4 c | a4 a8 e' a,4 a | f4 f g g | c4 c g g | }
}
kit = \drummode {
  \repeat unfold 16 { bd8 hh sn hh bd bd sn hh }
}
\score {
  <<
    \new Staff = "Vocal Melody" \with { midiInstrument = "voice oohs" } \vocal
    \new Staff = "Guitar" \with { midiInstrument = "acoustic guitar (steel)" } \strum
    \new Staff = "Bass" \with { midiInstrument = "electric bass (finger)" } \bass
    \new DrumStaff \kit
  >>
  \midi { }
}
