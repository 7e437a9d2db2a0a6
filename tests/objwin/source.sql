-- Stored programs and types of the source and execution windows, schema src. Sections, each
-- run by source_fixture.h:
--   @super   as the sandbox superuser: what needs one (LANGUAGE internal, the base type b,
--            the shell type sh), handed over to the test role
--   @owner   as the test role, which owns the schema and the rest
-- @OWNER@ and @R1@ (a group role of this run) are quoted role names.

-- @super
CREATE ROLE @R1@ NOLOGIN;
CREATE SCHEMA src AUTHORIZATION @OWNER@;
CREATE FUNCTION src.wrank() RETURNS int8 LANGUAGE internal WINDOW IMMUTABLE AS 'window_rank';
CREATE TYPE src.b;
CREATE FUNCTION src.b_in(cstring) RETURNS src.b LANGUAGE internal IMMUTABLE STRICT AS 'int4in';
CREATE FUNCTION src.b_out(src.b) RETURNS cstring LANGUAGE internal IMMUTABLE STRICT AS 'int4out';
CREATE TYPE src.b (INPUT = src.b_in, OUTPUT = src.b_out, INTERNALLENGTH = 4, PASSEDBYVALUE, ALIGNMENT = int4);
ALTER FUNCTION src.wrank() OWNER TO @OWNER@;
ALTER FUNCTION src.b_in(cstring) OWNER TO @OWNER@;
ALTER FUNCTION src.b_out(src.b) OWNER TO @OWNER@;
ALTER TYPE src.b OWNER TO @OWNER@;
CREATE TYPE src.sh;
ALTER TYPE src.sh OWNER TO @OWNER@;

-- @owner
CREATE TABLE src.items (id int4 PRIMARY KEY, calc_flag boolean NOT NULL);
INSERT INTO src.items VALUES (1, true);
CREATE TABLE src.t (a int4, c text);
INSERT INTO src.t VALUES (1, 'one'), (2, 'two');

CREATE FUNCTION src.add1(n int4) RETURNS int4 LANGUAGE sql IMMUTABLE AS $$ SELECT n + 1 $$;
CREATE FUNCTION src.add1(n int8) RETURNS int8 LANGUAGE sql IMMUTABLE AS $$ SELECT n + 1 $$;

-- An OUT and an INOUT argument; the call leaves a row in src.t.
CREATE PROCEDURE src.pr(IN a int4, OUT b int4, INOUT c text) LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO src.t VALUES (a, c);
    b := a + 1;
    c := c || '!';
END
$$;

CREATE FUNCTION src.srf() RETURNS SETOF int4 LANGUAGE sql AS $$ SELECT generate_series(1, 3) $$;
CREATE FUNCTION src.st(a int4) RETURNS TABLE(x int4, y text) LANGUAGE sql AS $$ SELECT a, 'q'::text $$;
CREATE FUNCTION src.va(VARIADIC v int4[]) RETURNS int4 LANGUAGE sql AS $$ SELECT array_length(v, 1) $$;
CREATE FUNCTION src.arr(n int4) RETURNS int4[] LANGUAGE sql AS $$ SELECT array_agg(g) FROM generate_series(1, n) g $$;
CREATE FUNCTION src.num(n numeric) RETURNS numeric LANGUAGE sql AS $$ SELECT n $$;

-- The body names the schema and, in the line holding the function's name, a table "items".
CREATE FUNCTION src.calc() RETURNS boolean LANGUAGE plpgsql STABLE AS $$
DECLARE
    r boolean;
BEGIN
    SELECT items.calc_flag INTO r FROM src.items WHERE items.id = 1;
    RETURN r;
END
$$;

-- State and final function of an aggregate.
CREATE FUNCTION src.acc_step(s int8, v int4) RETURNS int8 LANGUAGE sql IMMUTABLE AS $$ SELECT s + coalesce(v, 0) $$;
CREATE FUNCTION src.acc_final(s int8) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT 'total ' || s $$;

-- Composite with a collation of its own and an attribute name of 38 characters.
CREATE TYPE src.pt AS (x int4, y varchar(20) COLLATE "C", attribute_name_of_thirty_eight_chars_x numeric(10,2));
CREATE TYPE src.mood AS ENUM ('happy', E'a\r\nb', 'it''s');
COMMENT ON TYPE src.mood IS 'How it feels';
REVOKE ALL ON TYPE src.mood FROM PUBLIC;
GRANT USAGE ON TYPE src.mood TO @R1@;
CREATE FUNCTION src.fdiff(a float8, b float8) RETURNS float8 LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT a - b $$;
CREATE TYPE src.fr AS RANGE (SUBTYPE = float8, SUBTYPE_DIFF = src.fdiff);
CREATE DOMAIN src.dm AS int4 CHECK (VALUE > 0);

CREATE FUNCTION src.fc(p src.pt, a int4[], d date, t timestamptz) RETURNS text LANGUAGE sql AS $$
SELECT concat_ws(' | ', p::text, a::text, d::text, t::text)
$$;

-- A hostile name and an argument type holding a comma.
CREATE TYPE src."p,q" AS (a int4);
CREATE FUNCTION src."Odd ""Fn"". x"(v src."p,q", "W" text) RETURNS text LANGUAGE sql AS $$ SELECT "W" $$;
