CREATE TABLE NOTES (a Text(10), -- the code
  b Double -- the amount
, c Text( 20 ) -- last
)