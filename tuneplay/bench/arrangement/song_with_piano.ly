% A song: the tune on a staff named "Melody", over a piano that plays a
% bass note and broken chords in eighths, as a hymn book's accompaniment.
\version "2.22.0"
melody = \relative c'' {
  \tempo 4 = 96
  g4 g a b | c2 b4 a | g4 e fis g | a2. r4 |
  b4 b c d | e2 d4 c | b4 g a fis | g1 |
  d'4. c8 b4 a | g2 e4 fis | g4 a b c | d2. r4 |
  e4 d c b | a2 b4 c | b4 a g fis | g1 |
}
right = \relative c' {
  \repeat unfold 2 { <b d>8 g' <b, d> g' <c, e> g' <c, e> g' }
  \repeat unfold 2 { <c e>8 g' <c, e> g' <b, d> g' <b, d> g' }
  \repeat unfold 2 { <b d>8 g' <c, e> a' <a, d> fis' <b, d> g' }
  \repeat unfold 2 { <c e>8 a' <b, d> g' <a, c> fis' <b, d> g' }
}
left = \relative c {
  \clef bass
  g2 c | c g | e d | d2 d |
  g2 g | c g | g d | g1 |
  g2 d | e c | g' a | d,1 |
  c2 g' | d g | g d | g,1 |
}
\score {
  <<
    \new Staff = "Melody" \with { midiInstrument = "clarinet" } \melody
    \new PianoStaff <<
      \new Staff = "Piano" \with { midiInstrument = "acoustic grand" } \right
      \new Staff = "Piano left" \with { midiInstrument = "acoustic grand" } \left
    >>
  >>
  \midi { }
}
