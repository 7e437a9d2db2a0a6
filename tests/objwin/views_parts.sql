-- Views, materialized views and partitioned tables that their windows show. Loaded by psql into
-- a database of its own, with the variables login and grp naming a login role and a group role
-- made for the run.

-- views

CREATE SCHEMA s;

CREATE TABLE s.base (
    id integer PRIMARY KEY,
    name varchar(20),
    "Note" text,
    at timestamp(3) with time zone,
    span interval day to second(2),
    price numeric(8, 2)
);
INSERT INTO s.base VALUES
    (1, 'one', 'it''s', '2024-01-02 03:04:05+00', '1 day', 1.50),
    (2, 'two', 'a;b', NULL, NULL, 20.00),
    (3, 'three', '三', NULL, NULL, NULL);

CREATE VIEW s.v_opt WITH (security_barrier = true, check_option = local) AS
    SELECT id, name AS c, "Note", at, span, price FROM s.base WHERE id > 0;
COMMENT ON VIEW s.v_opt IS 'the view''s comment';
COMMENT ON COLUMN s.v_opt.id IS 'it''s the key';
COMMENT ON COLUMN s.v_opt."Note" IS '備考';
GRANT SELECT ON s.v_opt TO :"grp" WITH GRANT OPTION;

CREATE VIEW s.v_inv WITH (security_invoker = true) AS SELECT id, name FROM s.base;

CREATE VIEW s.v_dep AS SELECT id, c FROM s.v_opt WHERE c <> 'x;y';

CREATE VIEW s.v_long AS SELECT
    id AS a_rather_long_column_name_number_01,
    id AS a_rather_long_column_name_number_02,
    id AS a_rather_long_column_name_number_03,
    id AS a_rather_long_column_name_number_04,
    id AS a_rather_long_column_name_number_05,
    id AS a_rather_long_column_name_number_06,
    id AS a_rather_long_column_name_number_07,
    id AS a_rather_long_column_name_number_08,
    id AS a_rather_long_column_name_number_09,
    id AS a_rather_long_column_name_number_10,
    id AS a_rather_long_column_name_number_11,
    id AS "A Rather Long Column Name ""12"""
FROM s.base;

CREATE SCHEMA "Mixed Case";
CREATE VIEW "Mixed Case"."v""1" AS
    SELECT id AS "Odd ""col""", $q$it's; $q$::text AS "select" FROM s.base;
COMMENT ON VIEW "Mixed Case"."v""1" IS 'a "quoted" name';
COMMENT ON COLUMN "Mixed Case"."v""1"."Odd ""col""" IS 'x''; DROP VIEW s.v_opt; --';

-- materialized views

-- The session's role is a member of grp, so that it may give grp a view it re-creates.
GRANT :"grp" TO CURRENT_USER;
GRANT CREATE, USAGE ON SCHEMA s TO :"grp";
GRANT SELECT ON s.base TO :"grp";

CREATE MATERIALIZED VIEW s.mv_full WITH (autovacuum_vacuum_threshold = 50, fillfactor = 70)
    TABLESPACE "kx ts" AS SELECT id, name, "Note", price FROM s.base WHERE id < 3;
COMMENT ON MATERIALIZED VIEW s.mv_full IS 'the view''s rows';
COMMENT ON COLUMN s.mv_full.name IS '名前';
COMMENT ON COLUMN s.mv_full."Note" IS 'it''s a note';
CREATE UNIQUE INDEX mv_full_id ON s.mv_full (id);
CREATE INDEX "mv_full Lower" ON s.mv_full (lower(name::text)) WHERE price > 1;
GRANT SELECT ON s.mv_full TO :"login";
ALTER MATERIALIZED VIEW s.mv_full CLUSTER ON mv_full_id;
ALTER MATERIALIZED VIEW s.mv_full OWNER TO :"grp";

CREATE MATERIALIZED VIEW s.mv_empty AS SELECT id, name FROM s.base WITH NO DATA;

CREATE MATERIALIZED VIEW s.mv_semi AS SELECT id, 'a;b'::text AS t FROM s.base WHERE "Note" <> 'a;b';
